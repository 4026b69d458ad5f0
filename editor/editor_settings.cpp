/*
 * Turns the editor's remembered state into string keys and values on a settings store and back.
 * Lists go through readList and writeList as numbered keys, and a change to one reads the whole
 * list, edits it in memory and writes it back. Paths pass through absolute before they are
 * compared or kept, so that one file matches itself. Values read back are parsed again and dropped
 * when they do not fit. List changes ask for a later flush, while the length ratio and the window
 * flush at once.
 */
#include "editor/editor_settings.h"

#include "editor/length_ratio.h"

#include "shell/settings_store.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>

namespace parley::editor {
namespace {

constexpr std::string_view RecentGroup = "recent";
constexpr std::string_view CodePageGroup = "codePages";
// Larger than any screen, so that a damaged value cannot make a window no one can handle.
constexpr int LargestWindow = 32767;
constexpr int LargestColumn = 32767;
constexpr std::string_view LengthRatioKey = "checks/lengthRatio";

// Numbers start at 1 for the lists: the newest recent file is "recent/1".
std::string itemKey(std::string_view group, std::size_t number) {
    return std::string(group) + "/" + std::to_string(number);
}

// The whole text must be a decimal int: "800" gives 800, while "800px", "", " 800" and a number
// too large for int give nothing. A minus sign is accepted here, so callers check the range.
std::optional<int> parseNumber(std::string_view text) {
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

// A code page and a path, as kept: "windows-1251\t/path".
struct CodePageRecord {
    talktable::CodePage page;
    std::string path;
};
// Splits at the first tab, so a path that itself holds tabs comes back whole. A record without a
// tab, with nothing after it or with an unknown code page name gives nothing.
std::optional<CodePageRecord> parseRecord(std::string_view kept) {
    const std::size_t tab = kept.find('\t');
    if (tab == std::string_view::npos || tab + 1 == kept.size())
        return std::nullopt;
    const std::optional<talktable::CodePage> page = talktable::codePageByName(kept.substr(0, tab));
    if (!page)
        return std::nullopt;
    return CodePageRecord{*page, std::string(kept.substr(tab + 1))};
}
std::string recordText(talktable::CodePage page, std::string_view path) {
    return std::string(talktable::codePageName(page)) + "\t" + std::string(path);
}

// Paths are kept absolute, so that a file named relative to one working folder is found from
// any other; a working folder that cannot be named leaves the path as it is.
std::string absolute(std::string_view path) {
    if (path.empty() || path.front() == '/')
        return std::string(path);
    char folder[PATH_MAX];
    if (::getcwd(folder, sizeof folder) == nullptr)
        return std::string(path);
    // In /home/u, both "a.tlk" and "./a.tlk" become "/home/u/a.tlk". Only one leading "./" is
    // taken off; "..", links and doubled slashes stay, so two spellings of one file can still
    // count as two paths.
    std::string whole(folder);
    if (!whole.ends_with('/'))
        whole += '/';
    return whole + std::string(path.starts_with("./") ? path.substr(2) : path);
}

} // namespace

std::optional<double> EditorSettings::lengthRatio() const {
    if (store_ == nullptr)
        return std::nullopt;
    const std::optional<std::string> value = store_->value(LengthRatioKey);
    return value ? parseLengthRatio(*value) : std::nullopt;
}

void EditorSettings::setLengthRatio(std::optional<double> ratio) {
    if (store_ == nullptr)
        return;
    // The ratio is stored only if its text reads back as a valid ratio. Anything else, like no
    // ratio at all, removes the key, so that lengthRatio then answers nothing.
    if (ratio && parseLengthRatio(lengthRatioText(*ratio)))
        store_->setValue(LengthRatioKey, lengthRatioText(*ratio));
    else
        store_->remove(LengthRatioKey);
    static_cast<void>(store_->flush());
}

std::vector<std::string> EditorSettings::readList(std::string_view group, std::size_t limit) const {
    std::vector<std::string> values;
    if (store_ == nullptr)
        return values;
    for (std::size_t i = 1; i <= limit; ++i) {
        std::optional<std::string> value = store_->value(itemKey(group, i));
        if (!value || value->empty())
            break; // the list ends at its first gap
        // A repeated value is dropped and its first, more recent place stands.
        if (std::find(values.begin(), values.end(), *value) == values.end())
            values.push_back(std::move(*value));
    }
    return values;
}

void EditorSettings::writeList(std::string_view group, const std::vector<std::string>& values,
                               std::size_t limit) {
    if (store_ == nullptr)
        return;
    // The old list goes before the new one is written: after a list shrinks from five to four, a
    // leftover fifth key would follow on without a gap and be read as part of it.
    store_->remove(group);
    for (std::size_t i = 0; i < values.size() && i < limit; ++i)
        store_->setValue(itemKey(group, i + 1), values[i]);
    // Not on the way of the Open or Save that changed it.
    store_->flushSoon();
}

std::vector<std::string> EditorSettings::recentFiles() const {
    return readList(RecentGroup, MaxRecentFiles);
}

void EditorSettings::addRecentFile(std::string_view given) {
    if (store_ == nullptr || given.empty())
        return;
    const std::string path = absolute(given);
    std::vector<std::string> files = recentFiles();
    // Taking the path out before putting it in front moves a known file up instead of listing it
    // twice. With ten files kept, an eleventh pushes the last one past the limit in writeList.
    std::erase(files, path);
    files.insert(files.begin(), path);
    writeList(RecentGroup, files, MaxRecentFiles);
}

void EditorSettings::removeRecentFile(std::string_view path) {
    if (store_ == nullptr)
        return;
    std::vector<std::string> files = recentFiles();
    std::erase(files, absolute(path));
    writeList(RecentGroup, files, MaxRecentFiles);
}

void EditorSettings::clearRecentFiles() {
    writeList(RecentGroup, {}, MaxRecentFiles);
}

std::optional<talktable::CodePage> EditorSettings::codePageFor(std::string_view given) const {
    const std::string path = absolute(given);
    // Records that cannot be parsed are passed over, and the first match is the newest choice, as
    // setCodePageFor puts new records in front.
    for (const std::string& kept : readList(CodePageGroup, MaxRememberedCodePages))
        if (const std::optional<CodePageRecord> record = parseRecord(kept);
            record && record->path == path)
            return record->page;
    return std::nullopt;
}

void EditorSettings::setCodePageFor(std::string_view given, talktable::CodePage page) {
    if (store_ == nullptr || given.empty())
        return;
    const std::string path = absolute(given);
    std::vector<std::string> records{recordText(page, path)};
    for (std::string& kept : readList(CodePageGroup, MaxRememberedCodePages)) {
        const std::optional<CodePageRecord> record = parseRecord(kept);
        // The file's earlier choice is left out, since the new record replaces it, and so are
        // records that no longer parse, which would only use up places under the limit.
        if (record && record->path != path)
            records.push_back(std::move(kept));
    }
    writeList(CodePageGroup, records, MaxRememberedCodePages);
}

std::optional<int> EditorSettings::readSize(std::string_view key, int largest) const {
    if (store_ == nullptr)
        return std::nullopt;
    const std::optional<std::string> value = store_->value(key);
    if (!value)
        return std::nullopt;
    const std::optional<int> number = parseNumber(*value);
    // Accepts 1 to largest, both included; zero, negative and larger numbers count as not set.
    if (!number || *number <= 0 || *number > largest)
        return std::nullopt;
    return number;
}

WindowSettings EditorSettings::window(std::size_t columns) const {
    WindowSettings window;
    // Sized before the store is looked at, so that a caller can index every column even when
    // nothing is kept.
    window.columnWidths.resize(columns);
    if (store_ == nullptr)
        return window;
    window.width = readSize("window/width", LargestWindow);
    window.height = readSize("window/height", LargestWindow);
    // A size needs both of its halves.
    if (!window.width || !window.height)
        window.width = window.height = std::nullopt;
    // A missing value compares unequal to "true", so it reads as not maximised, as does any other
    // text.
    window.maximised = store_->value("window/maximised") == "true";
    for (std::size_t c = 0; c < columns; ++c)
        window.columnWidths[c] = readSize("window/column" + std::to_string(c), LargestColumn);
    return window;
}

void EditorSettings::setWindow(const WindowSettings& window) {
    if (store_ == nullptr)
        return;
    // Clearing the group first lets a size or column that is unset now read back as unset, instead
    // of keeping its width from an earlier run.
    store_->remove("window");
    if (window.width && window.height) {
        store_->setValue("window/width", std::to_string(*window.width));
        store_->setValue("window/height", std::to_string(*window.height));
    }
    store_->setValue("window/maximised", window.maximised ? "true" : "false");
    // Column keys count from 0, and a gap among them does no harm: window asks for each column by
    // its own number.
    for (std::size_t c = 0; c < window.columnWidths.size(); ++c)
        if (window.columnWidths[c])
            store_->setValue("window/column" + std::to_string(c),
                             std::to_string(*window.columnWidths[c]));
    // Noted as the run ends: written at once, with whatever else is still to be written.
    static_cast<void>(store_->flush());
}

} // namespace parley::editor
