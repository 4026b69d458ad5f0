#pragma once

#include "editor/document.h"
#include "editor/editor_settings.h"
#include "editor/entry_filter_bar.h"
#include "editor/entry_list.h"
#include "editor/find_text.h"
#include "editor/original_table.h"
#include "editor/replace_text.h"
#include "shell/dialog.h"
#include "talktable/code_page.h"
#include "talktable/entry_table.h"
#include "talktable/file_result.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace parley::talktable {
class FileSystem;
} // namespace parley::talktable
namespace parley::shell {
class SettingsStore;
} // namespace parley::shell

namespace parley::editor {

class RecoverySession;
struct StoredCopy;

inline constexpr int MainLayout = 102;
inline constexpr int OpenButtonId = 1001;
inline constexpr int SaveAsButtonId = 1002;
inline constexpr int SaveButtonId = 1003;
inline constexpr int NewButtonId = 1004;
inline constexpr int DeleteButtonId = 1005;
inline constexpr int ExitButtonId = 1006;
inline constexpr int TitleTimerId = 0;
inline constexpr unsigned AboutCommand = 16;
// Window-menu commands of the keyboard: multiples of 16, as the low four bits of a system
// command are the system's own.
inline constexpr unsigned FindMenuCommand = 0x100;
inline constexpr unsigned FindNextMenuCommand = 0x110;
inline constexpr unsigned FindPreviousMenuCommand = 0x120;
inline constexpr unsigned GoToMenuCommand = 0x130;
inline constexpr unsigned EditEntryMenuCommand = 0x140;
inline constexpr unsigned ReplaceMenuCommand = 0x150;
// Shows the filter bar above the list.
inline constexpr unsigned FilterMenuCommand = 0x160;
// Window-menu commands of Undo and Redo, and the id that Redo's keys run as a click.
inline constexpr unsigned UndoMenuCommand = 0x200;
inline constexpr unsigned RedoMenuCommand = 0x210;
inline constexpr int RedoKeyId = 1210;
// Window-menu commands of the original beside the translation.
inline constexpr unsigned OpenOriginalMenuCommand = 0x800;
inline constexpr unsigned CloseOriginalMenuCommand = 0x810;
inline constexpr unsigned NextUntranslatedMenuCommand = 0x820;
inline constexpr unsigned PreviousUntranslatedMenuCommand = 0x830;
// The length ratio of the entry editor's checks against the original.
inline constexpr unsigned LengthRatioMenuCommand = 0x840;
inline constexpr int WindowIcon = 128;
// The timer of the recovery copies, and the window-menu command that lists them.
inline constexpr int RecoveryTimerId = 1;
inline constexpr unsigned RecoverMenuCommand = 0x500;

// The window menu's "Text encoding" submenu, and the commands of its code pages: multiples of
// 16 from EncodingMenuCommands on, in the order of encodingChoices(), as the low four bits of a
// system command are the system's own.
inline constexpr unsigned EncodingSubmenu = 0x3F0;
inline constexpr unsigned EncodingMenuCommands = 0x300;

// One choice of the "Text encoding" submenu.
struct EncodingChoice {
    talktable::CodePage page;
    std::string_view label; // the menu's text, with its access key
    unsigned windowsNumber; // 1250 .. 1258
};
// Western first (the default), then the others by number.
[[nodiscard]] std::span<const EncodingChoice> encodingChoices() noexcept;

// The window menu's "Recent files" submenu: its numbered items (RecentFileMenuCommands + 16 * i
// for the i-th most recent, i < MaxRecentFiles), then "Clear recent files".
inline constexpr unsigned RecentFilesSubmenu = 0x7F0;
inline constexpr unsigned RecentFileMenuCommands = 0x700;
inline constexpr unsigned ClearRecentFilesMenuCommand = 0x7A0;

// Why the table's texts are read in the code page they are; the window menu says it.
enum class CodePageReason {
    Default,     // nothing named one
    Detected,    // the file's texts were found, with confidence, to be in it
    Chosen,      // chosen in the window menu, in this run or for this file in an earlier one
    CommandLine, // --encoding, for the whole run
};

// Names the code page a file's texts are in when it can tell with confidence.
using CodePageDetector = std::optional<talktable::CodePage> (*)(const talktable::EntryTable&);
// The charset detection's page when it is found with a confidence of ConfidentDetection or
// more, from a bounded sample of the names and texts spread over the table (so that Open stays
// quick on a large one); nothing for texts without a byte above 0x7F (any page reads them
// alike).
inline constexpr int ConfidentDetection = 75;
[[nodiscard]] std::optional<talktable::CodePage>
detectConfidentCodePage(const talktable::EntryTable& table);

inline constexpr std::string_view TitlePrefix = "Duskmarch Parleybook V1.1 - ";
inline constexpr std::string_view TalkTableFilter =
    "Duskmarch TLK Files (*.tlk)|*.tlk|All Files (*.*)|*.*||";
inline constexpr std::string_view TalkTableExtension = "tlk";

// The editor's one main window: the entry list beside six buttons, with the title bar as
// the only status line. It maps its commands onto the document and the entry list, where
// row i always shows entry i of the table.
class MainDialog : public shell::Dialog {
public:
    // files: the file layer to save and load through; nullptr for the real file system.
    explicit MainDialog(talktable::EntryTable& table, talktable::FileSystem* files = nullptr);
    ~MainDialog() override;

    [[nodiscard]] Document& document() noexcept { return document_; }
    [[nodiscard]] const Document& document() const noexcept { return document_; }
    [[nodiscard]] EntryList& entryList() noexcept { return entryList_; }
    [[nodiscard]] const EntryList& entryList() const noexcept { return entryList_; }

    [[nodiscard]] const std::string& currentPath() const noexcept {
        return document_.currentPath();
    }

    // Commands of the event table.
    void openCommand();
    void saveAsCommand();
    void saveCommand();
    void editCommand();
    void newCommand();
    void deleteCommand();
    void exitCommand();
    // Find, Find next and previous, Go to (window menu and keys).
    void findCommand();
    void findNextCommand();
    void findPreviousCommand();
    // Replace (window menu and Ctrl+H): its prompt stays open over the window.
    void replaceCommand();
    void goToCommand();
    void undoCommand();
    void redoCommand();
    // The original beside the translation (window menu and keys).
    void openOriginalCommand();
    void closeOriginalCommand();
    void nextUntranslatedCommand();
    void previousUntranslatedCommand();
    // "Length ratio...": how much longer than the original a text may be before the entry
    // editor notes it; kept in the settings.
    void lengthRatioCommand();
    [[nodiscard]] std::optional<double> lengthRatio() const noexcept { return lengthRatio_; }

    // Opens the file at path, read-only, as the original the table translates, its texts in
    // `page`; a file that cannot be opened or read is refused with a message, and whatever was
    // open stays. Also for the original named on the command line.
    bool openOriginal(const std::string& path, talktable::CodePage page);
    [[nodiscard]] const OriginalTable& original() const noexcept { return original_; }
    // An original to open as soon as the window shows, after the start file; nothing: the
    // code page of the table's texts.
    void setStartOriginal(std::string path, std::optional<talktable::CodePage> page) {
        startOriginal_ = std::move(path);
        startOriginalPage_ = page;
    }
    // Shows the entry list's filter bar (window menu and key).
    void filterCommand();
    [[nodiscard]] EntryFilterBar& filterBar() noexcept { return filterBar_; }

    // Title status.
    [[nodiscard]] std::string normalTitle() const;
    void startTitleTimer(unsigned milliseconds);
    void restoreTitle();

    // Opens the file at path exactly as Open does once its dialog has answered with it: the
    // path becomes the current file, and a file that cannot be opened or read is refused with
    // a message. Also for a dropped file and the file named on the command line.
    void openFile(std::string_view path);
    // What the file layer had to tell beyond success, such as a journal played back.
    void tellNote(const talktable::FileResult& result);
    // The code page of the table's texts for the rest of the run: the list shows its texts in
    // it at once, and every later edit reads and writes in it; the bytes of the table stay as
    // they are. Before the run: the code page the window starts with. Windows-1252 by default.
    void setCodePage(talktable::CodePage page);
    [[nodiscard]] talktable::CodePage codePage() const noexcept { return document_.codePage(); }

    // What the window keeps between runs (the recent files, each file's code page, the
    // window's size and columns), set before the run. None (nullptr, the default): nothing is
    // read or kept, and the window menu has no "Recent files".
    void useSettings(shell::SettingsStore* store) noexcept { settings_ = EditorSettings(store); }
    [[nodiscard]] const EditorSettings& settings() const noexcept { return settings_; }
    // What went wrong with the settings file, told once the window shows.
    void setSettingsProblem(std::string text) { settingsProblem_ = std::move(text); }
    // What names the code page of a file opened for the first time. With neither settings nor
    // a detector (the default) a file opened keeps the code page of the run; with either, it
    // gets the one chosen for it before, else the detected one, else Windows-1252.
    void setCodePageDetector(CodePageDetector detector) noexcept { detector_ = detector; }
    // The code page for the whole run (--encoding): set before the run, and files opened keep
    // it whatever was chosen or detected for them.
    void setRunCodePage(talktable::CodePage page);
    [[nodiscard]] CodePageReason codePageReason() const noexcept { return codePageReason_; }

    // A file to open as soon as the window shows (the program's command line); set before
    // the run.
    void setStartFile(std::string path) { startFile_ = std::move(path); }

    // Runs the entry editor on entry index (< entryCount) and stores its result.
    void editEntry(std::uint32_t index);

    // The table was replaced by other means than Open: no step of the history applies to it
    // any more, and Undo and Redo in the window menu say so.
    void forgetHistory();

    // Where recovery copies of the unsaved table are kept, set before the run; files: the
    // file layer for them (nullptr: the real one). Without it the window keeps none.
    void setRecoveryFolder(std::string folder, talktable::FileSystem* files = nullptr);
    // The copy of an unsaved table is written now, without a message box. runEnds: the run is
    // ending (a signal, the way out), so nothing is asked or shown any more; false: the session
    // is ending and may yet go on.
    void keepUnsavedWork(bool runEnds = true);
    // "Recover unsaved changes...": every copy that can be brought back, one to choose.
    void recoverCommand();

protected:
    bool onInitDialog() override;
    bool onCommand(int controlId, shell::Notification notification) override;
    void onSystemCommand(const shell::SystemCommandEvent& event) override;
    void onTimer(const shell::TimerEvent& event) override;
    void onPaint(shell::Painter& painter) override;
    // One local file opens as with Open; several, or one not on this computer, are refused.
    void onDropFiles(const shell::DropFilesEvent& event) override;
    void onShown() override;
    // Esc and the close box: the run ends at once, as ever, once an unsaved table's copy is kept
    // and the window's size and columns are noted.
    void onCancel() override;

private:
    // The "Recent files" submenu and its items as the settings hold them.
    void appendRecentFilesMenu();
    void showRecentFiles();
    // Runs a command of the recent files submenu; false for any other command.
    bool runRecentFilesMenuCommand(unsigned command);
    // The folders of the recent files, most recent first, each once: the file dialogs' history.
    [[nodiscard]] std::vector<std::string> recentFolders() const;
    // A file was opened or saved: it becomes the most recent.
    void fileUsed(const std::string& path);
    // After a file was read: the code page its settings or its texts name.
    void applyFileCodePage(const std::string& path);
    void setCodePage(talktable::CodePage page, CodePageReason reason);
    // The window's size and the list's columns as kept, and keeping them.
    void restoreWindowSettings();
    void keepWindowSettings();

    // Where Open (offerName false) and Save as (true) start.
    [[nodiscard]] shell::FileDialogStart fileDialogStart(bool offerName) const;
    // The "Text encoding" submenu, its choice checked.
    void appendEncodingMenu();
    // Runs a command of the encoding submenu; false for any other command.
    bool runEncodingMenuCommand(unsigned command);
    // The write half of Save and Save as, once the document's current file names the target.
    void writeCurrentFile();
    // A table just read whose rows the list cannot take: table and list both become empty,
    // with no current file, so that no Save writes the empty table over a file unasked.
    void emptyAfterFailedList();
    // Undo and Redo in the window menu and on their keys; their items follow the history.
    void appendHistoryMenuItems();
    void showHistoryInMenu();
    // Undo or Redo chosen in the window menu (or by its key): true when `command` was one.
    bool runHistoryMenuCommand(unsigned command);
    // A change just made to the table becomes the next step to undo.
    void recordChange(std::unique_ptr<TableChange> change);
    // The window-menu items and keys of Find, Go to and Edit, and the buttons' keys.
    void addKeyboardCommands();
    // Runs a window-menu command of addKeyboardCommands(); false for any other command.
    bool runKeyboardMenuCommand(unsigned command);
    // The last search again, from the selected row on; "Cannot find" when nothing holds it.
    void findAgain(FindDirection direction);
    // Replace's buttons: the selected entry's matches, then the next entry with one; every
    // entry's matches in one step. Their messages are owned by the prompt.
    void replaceInSelected(shell::Dialog& prompt, const ReplaceQuery& query);
    void replaceInAll(shell::Dialog& prompt, const ReplaceQuery& query);
    // The original's items in the window menu, enabled as one is open or not.
    void appendOriginalMenuItems();
    void showOriginalInMenu();
    bool runOriginalMenuCommand(unsigned command);
    void selectUntranslated(bool forward);
    // The window-menu item of the filter bar; runs it, false for any other command.
    void appendFilterMenuItem();
    bool runFilterMenuCommand(unsigned command);
    // How the code page of the table's texts folds case.
    [[nodiscard]] const CaseFolding& caseFolding() const;

    // Recovery copies: made once the window runs, when a folder was given.
    void startRecovery();
    // Offers the copies of `file` (nothing: every copy of a run that ended), newest first,
    // until one is restored; true when one was.
    bool offerRecovery(const std::optional<std::string>& file);
    [[nodiscard]] bool restoreCopy(const StoredCopy& copy);
    void reportRecoveryProblem(const std::string& problem);
    void showRecoveryProblems(const std::vector<std::string>& problems);

    Document document_;
    EntryList entryList_;
    OriginalTable original_;
    EntryFilterBar filterBar_;
    std::optional<std::string> startFile_;
    std::optional<std::string> startOriginal_;
    std::optional<talktable::CodePage> startOriginalPage_;
    // The last search of this run (empty text: none yet).
    FindQuery lastFind_;
    std::optional<std::string> recoveryFolder_;
    talktable::FileSystem* recoveryFiles_ = nullptr;
    std::unique_ptr<RecoverySession> recovery_;
    bool endingRun_ = false;
    // What Replace last used in this run.
    ReplaceQuery lastReplace_;
    EditorSettings settings_;
    std::string settingsProblem_;
    CodePageDetector detector_ = nullptr;
    bool runCodePage_ = false;
    CodePageReason codePageReason_ = CodePageReason::Default;
    // The entry editor's length ratio: the settings' at the start of the run.
    std::optional<double> lengthRatio_;
};

} // namespace parley::editor
