#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace parley::shell {

// How a control told its dialog about a user action.
enum class Notification {
    Clicked,       // a push button was pressed
    DoubleClicked, // a row of a list control was double-clicked
    // The text of an edit box the dialog watches (Dialog::watchTextChanges) changed: typed,
    // pasted, cut. A toolkit may also report a text the program set, so a dialog must not count
    // on either way.
    Changed,
};

// The characters of a text box that the text code page cannot hold, and its name.
struct UnholdableText {
    std::size_t count = 0;
    std::string codePage; // "windows-1252"
};

// Standard dialog end codes and control ids.
inline constexpr int IdOk = 1;
inline constexpr int IdCancel = 2;

// Message box styles (exclamation icon with OK, or with Yes and No) and answers.
inline constexpr unsigned MessageExclamationOk = 48;
inline constexpr unsigned MessageExclamationYesNo = 52;
// Added to a style: the second button (No) is the default one, for a question whose safe answer
// is No.
inline constexpr unsigned MessageDefaultSecond = 0x100;
// Added to a Yes/No style: Esc and the close box answer AnswerCancel rather than No, for a
// question whose No throws something away.
inline constexpr unsigned MessageEscapeCancels = 0x200;
inline constexpr int AnswerOk = 1;
inline constexpr int AnswerCancel = 2;
inline constexpr int AnswerYes = 6;
inline constexpr int AnswerNo = 7;

// System-menu commands the windowing layer itself issues.
inline constexpr unsigned SystemCommandClose = 0xF060;
// The standard Help command of the application's command table.
inline constexpr unsigned HelpCommand = 57670;

// The window menu itself, as the parent of its items; submenus have ids of their own.
inline constexpr unsigned WindowMenuRoot = 0;

// Whether a window-menu item carries a check mark, and which.
enum class MenuCheck { None, Unchecked, Checked };

struct SystemCommandEvent {
    unsigned command;
};

struct TimerEvent {
    int timerId;
};

enum class FileDialogMode { Open, Save };

// Where a file dialog starts: a folder (empty, or one that does not exist: the working
// directory) and the file name it offers (empty: none). Both are file-system bytes.
// history: folders the dialog offers to go back to, most recent first.
struct FileDialogStart {
    std::string_view folder;
    std::string_view fileName;
    std::vector<std::string> history = {};
};

// What the user dropped on a window that accepts dropped files, in the order the desktop gave.
struct DroppedItem {
    bool localFile;       // a file on this computer
    std::string location; // localFile: its absolute path (file-system bytes); else the URL
};
struct DropFilesEvent {
    std::vector<DroppedItem> items;
};

struct Size {
    int width = 0;
    int height = 0;
};

// A window's place on the desktop as kept between runs: its size when not maximised (pixels),
// and whether it is maximised.
struct WindowPlacement {
    Size normalSize;
    bool maximised = false;
};

// What a dialog may do while its window paints.
class Painter {
public:
    virtual ~Painter() = default;
    [[nodiscard]] virtual bool windowMinimised() const = 0;
    [[nodiscard]] virtual Size clientSize() const = 0;
    [[nodiscard]] virtual Size standardIconSize() const = 0;
    virtual void eraseIconBackground() = 0;
    virtual void drawIcon(int x, int y, int iconId) = 0;
    virtual void defaultPainting() = 0;
};

} // namespace parley::shell
