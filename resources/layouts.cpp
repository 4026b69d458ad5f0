/*
 * Describes the program's dialogs as constant tables: one array of controls per dialog, and a
 * closing table that ties each array to a dialog number, caption, font, size and window style.
 * findDialogLayout searches that table, and Dialog::runModal hands the layout it finds to the
 * windowing layer, which builds the window. A layout holds only views of its controls and texts,
 * and these last as long as the program. Control numbers are unique within one dialog only: 1003
 * is Save in the main window but the text box in the editor.
 */
#include "resources/dialog_layout.h"

#include <array>

namespace parley::resources {
namespace {

// Used by every row of layouts, so a change here reaches all ten dialogs.
constexpr std::string_view DialogFont = "MS Sans Serif";
// For labels: without TabStop, the Tab key passes them by.
constexpr std::uint32_t Shown = Visible;
constexpr std::uint32_t Button = Visible | TabStop;
// Given to one button in each control array; with two in a dialog it would be unclear which one
// Enter presses.
constexpr std::uint32_t Default = Visible | TabStop | DefaultButton;
// Without SizingFrame the window keeps one size, so the controls of these dialogs name no anchors
// and take the AnchorTopLeft default.
constexpr std::uint32_t Window = PopupWindow | Caption | SystemMenu | ModalFrame;
// The windows whose contents are worth more room: the list, the text box.
constexpr std::uint32_t SizableWindow =
    PopupWindow | Caption | SystemMenu | SizingFrame | MaximizeBox;
// Tied to the right edge but not the left, a control moves without growing: when the main window
// gets 100 units wider, Open... goes from x 390 to 490 and stays 50 wide.
constexpr std::uint32_t TopRight = AnchorTop | AnchorRight;
// New... ends at 180 + 14 = 194 in a window 201 high, and keeps those 7 units below it at any
// height.
constexpr std::uint32_t BottomRight = AnchorBottom | AnchorRight;
// The editor's OK and Cancel keep their x of 92 and 157 however wide the window gets; they are not
// centred again.
constexpr std::uint32_t BottomLeft = AnchorBottom | AnchorLeft;
// Both side edges make the width follow the window; with AnchorBottom left out the height stays,
// so the misc name box remains 14 high.
constexpr std::uint32_t AcrossTop = AnchorLeft | AnchorRight | AnchorTop;

// The array takes its length from its rows, so a row can be added without touching a count. Row
// order is the tab order and has nothing to do with the place on screen: OK is the third row yet
// sits at the top right. Its number is 1, which Dialog::handleCommand passes to onOk, so this
// dialog needs no command table of its own.
constexpr std::array aboutControls{
    ControlLayout{NoControlId, ControlKind::Label, "Duskmarch", 40, 10, 119, 8, Shown},
    ControlLayout{NoControlId, ControlKind::Label, "Written by the Parleybook developers", 39, 30,
                  119, 8, Shown},
    ControlLayout{1, ControlKind::PushButton, "OK", 178, 7, 50, 14, Default},
    ControlLayout{NoControlId, ControlKind::Label, "Parleybook 1.1", 39, 19, 119, 8, Shown},
    ControlLayout{NoControlId, ControlKind::Label,
                  "Contact: the Parleybook project's issue tracker", 39, 40, 159, 8, Shown},
};

// The list takes the room a larger window gives; the buttons stay by the right edge, Exit and the
// file commands at the top, Delete and New... at the bottom.
constexpr std::array mainControls{
    ControlLayout{1006, ControlKind::PushButton, "Exit", 390, 7, 50, 14, Default, TopRight},
    ControlLayout{1000, ControlKind::ListView, "", 7, 7, 379, 187,
                  Visible | TabStop | Border | ReportView | SingleSelection | NoSortHeader,
                  AnchorAll},
    ControlLayout{1001, ControlKind::PushButton, "Open...", 390, 47, 50, 14, Button, TopRight},
    ControlLayout{1002, ControlKind::PushButton, "Save as...", 390, 65, 50, 14, Button, TopRight},
    ControlLayout{1003, ControlKind::PushButton, "Save", 390, 83, 50, 14, Button, TopRight},
    ControlLayout{1004, ControlKind::PushButton, "New...", 390, 180, 50, 14, Button, BottomRight},
    ControlLayout{1005, ControlKind::PushButton, "Delete", 390, 161, 50, 14, Button, BottomRight},
};

// The text box takes the room; the misc name box widens with it; the buttons stay by the bottom.
constexpr std::array editorControls{
    ControlLayout{1003, ControlKind::MultiLineEdit, "", 7, 38, 284, 79,
                  Visible | TabStop | Border | VerticalScroll | AutoHorizontalScroll | WantReturn,
                  AnchorAll},
    ControlLayout{1004, ControlKind::PushButton, "OK", 92, 126, 50, 14, Default, BottomLeft},
    ControlLayout{1005, ControlKind::PushButton, "Cancel", 157, 126, 50, 14, Button, BottomLeft},
    ControlLayout{1002, ControlKind::LineEdit, "", 7, 16, 284, 14,
                  Visible | TabStop | Border | AutoHorizontalScroll, AcrossTop},
    ControlLayout{NoControlId, ControlKind::Label, "Misc. name:", 7, 7, 95, 8, Shown},
    ControlLayout{NoControlId, ControlKind::Label, "Text:", 7, 30, 95, 8, Shown},
};

// As the editor, with the original's misc name and text between the misc name and the text,
// read-only: the text box still takes the room, and has the focus first. Under it, what the
// checks against the original find, read-only and wrapped, kept by the bottom edge.
constexpr std::array editorWithOriginalControls{
    ControlLayout{1003, ControlKind::MultiLineEdit, "", 7, 110, 284, 60,
                  Visible | TabStop | Border | VerticalScroll | AutoHorizontalScroll | WantReturn,
                  AnchorAll},
    ControlLayout{1004, ControlKind::PushButton, "OK", 92, 226, 50, 14, Default, BottomLeft},
    ControlLayout{1005, ControlKind::PushButton, "Cancel", 157, 226, 50, 14, Button, BottomLeft},
    ControlLayout{1002, ControlKind::LineEdit, "", 7, 16, 284, 14,
                  Visible | TabStop | Border | AutoHorizontalScroll, AcrossTop},
    ControlLayout{1020, ControlKind::LineEdit, "", 7, 42, 284, 14,
                  Visible | TabStop | Border | AutoHorizontalScroll | ReadOnly, AcrossTop},
    ControlLayout{1021, ControlKind::MultiLineEdit, "", 7, 58, 284, 40,
                  Visible | TabStop | Border | VerticalScroll | AutoHorizontalScroll | ReadOnly,
                  AcrossTop},
    ControlLayout{NoControlId, ControlKind::Label, "Misc. name:", 7, 7, 95, 8, Shown},
    ControlLayout{NoControlId, ControlKind::Label, "Original:", 7, 33, 95, 8, Shown},
    ControlLayout{NoControlId, ControlKind::Label, "Text:", 7, 102, 95, 8, Shown},
    ControlLayout{1022, ControlKind::MultiLineEdit, "", 7, 182, 284, 36,
                  Visible | Border | ReadOnly, AnchorLeft | AnchorRight | AnchorBottom},
    ControlLayout{NoControlId, ControlKind::Label, "Checks against the original:", 7, 173, 150, 8,
                  Shown, BottomLeft},
};

// The length ratio of the checks against the original: one number, or none.
constexpr std::array lengthRatioControls{
    ControlLayout{NoControlId, ControlKind::Label,
                  "Note a text more than this many times as long as its original (empty: never):",
                  7, 7, 210, 16, Shown},
    ControlLayout{1030, ControlKind::LineEdit, "", 7, 26, 60, 14,
                  Visible | TabStop | Border | AutoHorizontalScroll},
    ControlLayout{1031, ControlKind::PushButton, "OK", 112, 26, 50, 14, Default},
    ControlLayout{1032, ControlKind::PushButton, "Cancel", 167, 26, 50, 14, Button},
};

// There is no label, as the dialog's caption says what to type. The box ends at 7 + 173 = 180,
// which leaves the same 7 units to the right in the 187-wide dialog as to the left. There is no
// Cancel button either; Esc and the close box still cancel, through Dialog::handleCancel.
constexpr std::array numberControls{
    ControlLayout{1007, ControlKind::LineEdit, "", 7, 7, 173, 14,
                  Visible | TabStop | Border | AutoHorizontalScroll},
    ControlLayout{1004, ControlKind::PushButton, "OK", 67, 29, 50, 14, Default},
};

// The same bits as Button, under a name of its own for check boxes, so that one can change without
// the other.
constexpr std::uint32_t Choice = Visible | TabStop;

// The text box is the first row, so that it is the first control to get the focus; its label can
// stand last because it is no tab stop. The label's y is 3 more than the box's since it is less
// high: 10 + 8 / 2 and 7 + 14 / 2 both give 14, so the two share a middle line.
constexpr std::array findControls{
    ControlLayout{1008, ControlKind::LineEdit, "", 47, 7, 116, 14,
                  Visible | TabStop | Border | AutoHorizontalScroll},
    ControlLayout{1009, ControlKind::CheckBox, "Match &case", 7, 27, 100, 10, Choice},
    ControlLayout{1010, ControlKind::CheckBox, "Misc names &only", 7, 40, 100, 10, Choice},
    ControlLayout{1011, ControlKind::PushButton, "Find", 170, 7, 50, 14, Default},
    ControlLayout{1012, ControlKind::PushButton, "Cancel", 170, 25, 50, 14, Button},
    ControlLayout{NoControlId, ControlKind::Label, "Find what:", 7, 10, 38, 8, Shown},
};

// The number box says what it asks for, as Find's text box does.
constexpr std::array goToControls{
    ControlLayout{1013, ControlKind::LineEdit, "", 60, 7, 120, 14,
                  Visible | TabStop | Border | AutoHorizontalScroll},
    ControlLayout{1014, ControlKind::PushButton, "OK", 37, 29, 50, 14, Default},
    ControlLayout{1015, ControlKind::PushButton, "Cancel", 100, 29, 50, 14, Button},
    ControlLayout{NoControlId, ControlKind::Label, "Entry number:", 7, 10, 51, 8, Shown},
};

// The list of recovery copies takes the room; its buttons stay by the right edge.
constexpr std::array recoverControls{
    ControlLayout{NoControlId, ControlKind::Label,
                  "Unsaved changes kept from this and earlier runs:", 7, 7, 230, 8, Shown},
    ControlLayout{1040, ControlKind::ListView, "", 7, 18, 230, 115,
                  Visible | TabStop | Border | ReportView | SingleSelection | NoSortHeader,
                  AnchorAll},
    ControlLayout{1041, ControlKind::PushButton, "&Restore", 243, 18, 50, 14, Default, TopRight},
    ControlLayout{1042, ControlKind::PushButton, "Cancel", 243, 36, 50, 14, Button, TopRight},
};

// Replace's prompt: the two texts, the four choices, its three buttons by the right edge.
constexpr std::array replaceControls{
    ControlLayout{1041, ControlKind::LineEdit, "", 59, 7, 128, 14,
                  Visible | TabStop | Border | AutoHorizontalScroll},
    ControlLayout{1042, ControlKind::LineEdit, "", 59, 25, 128, 14,
                  Visible | TabStop | Border | AutoHorizontalScroll},
    ControlLayout{1043, ControlKind::CheckBox, "Match &case", 7, 45, 95, 10, Choice},
    ControlLayout{1044, ControlKind::CheckBox, "Misc names &only", 7, 58, 95, 10, Choice},
    ControlLayout{1045, ControlKind::CheckBox, "&Whole words", 105, 45, 82, 10, Choice},
    ControlLayout{1046, ControlKind::CheckBox, "Regular e&xpression", 105, 58, 82, 10, Choice},
    ControlLayout{1047, ControlKind::PushButton, "&Replace", 194, 7, 56, 14, Default},
    ControlLayout{1048, ControlKind::PushButton, "Replace &all", 194, 25, 56, 14, Button},
    ControlLayout{1049, ControlKind::PushButton, "Close", 194, 43, 56, 14, Button},
    ControlLayout{NoControlId, ControlKind::Label, "Find what:", 7, 10, 50, 8, Shown},
    ControlLayout{NoControlId, ControlKind::Label, "Replace with:", 7, 28, 50, 8, Shown},
};

// Each size is the extent of the controls plus a margin: in the main window 390 + 50 + 7 = 447
// across and 7 + 187 + 7 = 201 down. When a control is moved or enlarged past that, the size here
// must grow with it. Row order is free, but each dialog number may stand only once, because the
// search stops at its first match.
constexpr std::array layouts{
    DialogLayout{100, "Parleybook", DialogFont, 8, 235, 55, Window, aboutControls},
    DialogLayout{102, "Duskmarch Parleybook V1.1", DialogFont, 8, 447, 201,
                 SizableWindow | VisibleWindow | AppWindow, mainControls},
    DialogLayout{129, "Editor", DialogFont, 8, 299, 147, SizableWindow, editorControls},
    DialogLayout{133, "Editor", DialogFont, 8, 299, 247, SizableWindow, editorWithOriginalControls},
    DialogLayout{134, "Length ratio", DialogFont, 8, 224, 47, Window, lengthRatioControls},
    DialogLayout{130, "Enter entry number", DialogFont, 8, 187, 50, Window, numberControls},
    DialogLayout{131, "Find", DialogFont, 8, 227, 57, Window, findControls},
    DialogLayout{132, "Go to entry", DialogFont, 8, 187, 50, Window, goToControls},
    DialogLayout{140, "Recover unsaved changes", DialogFont, 8, 300, 140, SizableWindow,
                 recoverControls},
    DialogLayout{141, "Replace", DialogFont, 8, 257, 75, Window, replaceControls},
};

} // namespace

const DialogLayout* findDialogLayout(int id) noexcept {
    // Taken by reference because the address of the row itself is returned; the address of a copy
    // would dangle as soon as the loop moved on.
    for (const DialogLayout& layout : layouts)
        if (layout.id == id)
            return &layout;
    // Dialog::runModal answers this with -1 and opens no window.
    return nullptr;
}

} // namespace parley::resources
