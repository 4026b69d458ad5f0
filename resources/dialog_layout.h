#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace parley::resources {

// A control without an identifier of its own (static labels).
inline constexpr int NoControlId = -1;

enum class ControlKind {
    Label, // left-aligned static text
    PushButton,
    LineEdit,      // single-line edit box
    MultiLineEdit, // multi-line edit box
    ListView,      // report-style list control
    CheckBox,      // a check box with its text on the right
};

// Control styles, as bit flags. The layouts carry every bit of their controls; the bits marked
// "layout data only" describe what the windowing layer always does and are not read by it.
enum ControlStyle : std::uint32_t {
    Visible = 1u << 0,
    TabStop = 1u << 1,
    DefaultButton = 1u << 2, // the dialog's default push button
    Border = 1u << 3,
    VerticalScroll = 1u << 4,
    AutoHorizontalScroll = 1u << 5, // scrolls sideways while typing; no word wrap
    WantReturn = 1u << 6,           // Enter inserts a line break
    ReportView = 1u << 7,           // layout data only: the list is always report-style
    SingleSelection = 1u << 8,      // layout data only: the list always selects one row
    NoSortHeader = 1u << 9,         // layout data only: the list never sorts
    ReadOnly = 1u << 10,            // an edit box whose text can be selected, not changed
};

// Dialog (window) styles, as bit flags; as with the control styles, "layout data only" marks
// the bits the windowing layer does not read.
enum DialogStyle : std::uint32_t {
    PopupWindow = 1u << 0, // layout data only: every dialog is a top-level window
    Caption = 1u << 1,
    SystemMenu = 1u << 2,    // window menu with its close box
    ModalFrame = 1u << 3,    // layout data only: a modal dialog's frame
    VisibleWindow = 1u << 4, // layout data only: a dialog shows when it runs
    AppWindow = 1u << 5,     // its own taskbar button
    SizingFrame = 1u << 6,   // resizable, never smaller than the layout's size
    MaximizeBox = 1u << 7,
};

// The window edges a control keeps its distance to while a resizable window changes size, as
// bit flags. Anchored to both left and right it grows with the width, to the right alone it
// moves with the right edge; likewise top and bottom. A fixed-size window ignores them.
enum ControlAnchor : std::uint32_t {
    AnchorLeft = 1u << 0,
    AnchorTop = 1u << 1,
    AnchorRight = 1u << 2,
    AnchorBottom = 1u << 3,
};
inline constexpr std::uint32_t AnchorTopLeft = AnchorLeft | AnchorTop;
inline constexpr std::uint32_t AnchorAll = AnchorLeft | AnchorTop | AnchorRight | AnchorBottom;

struct ControlLayout {
    int id; // NoControlId for static labels
    ControlKind kind;
    std::string_view text;
    int x, y, width, height;               // dialog units
    std::uint32_t style;                   // ControlStyle bits
    std::uint32_t anchors = AnchorTopLeft; // ControlAnchor bits
};

struct DialogLayout {
    int id;
    std::string_view caption;
    std::string_view fontName;
    int fontPoints;
    int width, height;                       // dialog units
    std::uint32_t style;                     // DialogStyle bits
    std::span<const ControlLayout> controls; // in layout order, which is the tab order
};

// nullptr when there is no layout with that id.
[[nodiscard]] const DialogLayout* findDialogLayout(int id) noexcept;

} // namespace parley::resources
