#pragma once

#include "talktable/code_page.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parley::shell {
class SettingsStore;
} // namespace parley::shell

namespace parley::editor {

// The most recent files a list keeps, and the files whose code page is remembered.
inline constexpr std::size_t MaxRecentFiles = 10;
inline constexpr std::size_t MaxRememberedCodePages = 100;

// The main window as it was left: its normal size, whether it was maximised, and the widths
// of the list's columns the user set by hand (nothing: as the layout gives it).
struct WindowSettings {
    std::optional<int> width;
    std::optional<int> height;
    bool maximised = false;
    std::vector<std::optional<int>> columnWidths;
};

// What the editor keeps between runs, on a settings store: the recent files, the code page
// chosen for each file, and the main window's size and columns. Without a store (nullptr) it
// keeps nothing and answers as on a first run. Files are kept by absolute path: a relative
// one is taken from the working folder. A value the store holds that makes no sense
// (a hand-edited or damaged file) counts as not set. Changes are written soon, off the way of
// the command that made them; the window's, noted as the run ends, at once.
class EditorSettings {
public:
    explicit EditorSettings(shell::SettingsStore* store = nullptr) noexcept : store_(store) {}

    [[nodiscard]] bool kept() const noexcept { return store_ != nullptr; }

    // Most recent first, at most MaxRecentFiles, each path once.
    [[nodiscard]] std::vector<std::string> recentFiles() const;
    // The file was opened or saved: it goes first, and the oldest beyond the limit goes.
    void addRecentFile(std::string_view path);
    void removeRecentFile(std::string_view path);
    void clearRecentFiles();

    // The code page last chosen for the file at path.
    [[nodiscard]] std::optional<talktable::CodePage> codePageFor(std::string_view path) const;
    // The most recent MaxRememberedCodePages choices are kept.
    void setCodePageFor(std::string_view path, talktable::CodePage page);

    [[nodiscard]] WindowSettings window(std::size_t columns) const;
    void setWindow(const WindowSettings& window);

    // The entry editor's length ratio against the original: a text more than this many times as
    // long (characters) is noted. Nothing, as with tlktool's --max-ratio left out: never.
    [[nodiscard]] std::optional<double> lengthRatio() const;
    void setLengthRatio(std::optional<double> ratio);

private:
    void writeList(std::string_view group, const std::vector<std::string>& values,
                   std::size_t limit);
    [[nodiscard]] std::vector<std::string> readList(std::string_view group,
                                                    std::size_t limit) const;
    [[nodiscard]] std::optional<int> readSize(std::string_view key, int largest) const;

    shell::SettingsStore* store_;
};

} // namespace parley::editor
