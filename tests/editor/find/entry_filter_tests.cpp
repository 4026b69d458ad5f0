// Which entries the filter bar lets through, without a toolkit.
#include "editor/entry_filter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace parley::editor {
namespace {

using talktable::CodePage;

struct Entry {
    std::string name;
    std::string text;
};

void fill(talktable::EntryTable& table, const std::vector<Entry>& entries) {
    for (const Entry& entry : entries) {
        const std::uint32_t i = table.entryCount();
        table.appendBlankEntry();
        table.setMiscName(i, entry.name);
        table.setEntryTextBytes(i, entry.text);
    }
}

std::vector<std::uint32_t> passing(const talktable::EntryTable& table, const EntryFilter& filter) {
    std::vector<std::uint32_t> shown;
    for (std::uint32_t i = 0; i < table.entryCount(); ++i)
        if (filter.passes(table, i))
            shown.push_back(i);
    return shown;
}

const CaseFolding& western() {
    return CaseFolding::of(CodePage::Windows1252);
}

TEST(EntryFilter, LetsThroughTheEntriesWhoseNumberNameOrShownTextHoldsTheText) {
    // Windows-1252: \xC9 is É, \xE9 é.
    talktable::EntryTable table;
    fill(table, {
                    {"", "Hello there"},                         // 0
                    {"greeting", "Good day"},                    // 1
                    {"", ""},                                    // 2
                    {"CAF\xC9", "coffee"},                       // 3
                    {"", "caf\xE9 au lait"},                     // 4
                    {"", "Cafe without accent"},                 // 5
                    {"", std::string("shown\0hidden gate", 17)}, // 6
                    {"", "entry 12 of the list"},                // 7
                });
    struct Case {
        std::string text;
        std::vector<std::uint32_t> shown;
    };
    const Case cases[] = {
        {"hello", {0}},                      // case ignored
        {"HELLO", {0}},      {"greet", {1}}, // in the misc name
        {"caf\xE9", {3, 4}},                 // an accented letter in either case ...
        {"CAF\xC9", {3, 4}}, {"cafe", {5}},  // ... but not its plain letter, as Find
        {"hidden", {}},                      // past the text's first zero byte
        {"shown", {6}},      {"1", {1, 7}},  // the number 1, and "12" in a text
        {"7", {7}},          {"12", {7}},
        {"nowhere", {}},     {"", {0, 1, 2, 3, 4, 5, 6, 7}}, // no text: every entry
    };
    for (const Case& c : cases) {
        const EntryFilter filter(c.text, FilterChoice::All, western(), nullptr);
        EXPECT_EQ(passing(table, filter), c.shown) << '"' << c.text << '"';
        EXPECT_EQ(filter.passesAll(), c.text.empty()) << '"' << c.text << '"';
    }
}

TEST(EntryFilter, NumbersMatchAsTheIdColumnShowsThem) {
    talktable::EntryTable table;
    for (int i = 0; i < 120; ++i)
        table.appendBlankEntry();
    const EntryFilter filter("11", FilterChoice::All, western(), nullptr);
    EXPECT_EQ(passing(table, filter),
              (std::vector<std::uint32_t>{11, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119}));
}

TEST(EntryFilter, WithAnOriginalLooksInItsTextsAndChoosesByState) {
    talktable::EntryTable table;
    fill(table, {
                    {"", "Hello"}, // 0: as the original
                    {"", "Hallo"}, // 1: translated
                    {"", ""},      // 2: empty
                    {"", "Welt"},  // 3: past the original's end
                });
    const std::map<std::uint32_t, FilterState> states{
        {0, FilterState::Untranslated}, {1, FilterState::Translated}, {2, FilterState::Empty}};
    const std::vector<std::string> originals{"Hello", "Hello", "World"};
    FilterOriginal original;
    original.state = [&](std::uint32_t i) -> std::optional<FilterState> {
        const auto found = states.find(i);
        return found == states.end() ? std::nullopt : std::optional(found->second);
    };
    original.text = [&](std::uint32_t i) -> std::string_view {
        return i < originals.size() ? std::string_view(originals[i]) : std::string_view();
    };
    struct Case {
        std::string text;
        FilterChoice choice;
        std::vector<std::uint32_t> shown;
    };
    const Case cases[] = {
        {"", FilterChoice::All, {0, 1, 2, 3}},
        {"", FilterChoice::Untranslated, {0}},
        {"", FilterChoice::Translated, {1}},
        {"", FilterChoice::Empty, {2}},
        {"world", FilterChoice::All, {2}}, // the original's text
        {"hello", FilterChoice::All, {0, 1}},
        {"hello", FilterChoice::Translated, {1}}, // text and state both
        {"welt", FilterChoice::Untranslated, {}},
    };
    for (const Case& c : cases) {
        const EntryFilter filter(c.text, c.choice, western(), &original);
        EXPECT_EQ(passing(table, filter), c.shown)
            << '"' << c.text << "\" choice " << static_cast<int>(c.choice);
    }
    // Without the original's states, a choice of state chooses nothing.
    const EntryFilter noStates("", FilterChoice::Empty, western(), nullptr);
    EXPECT_TRUE(noStates.passesAll());
    EXPECT_EQ(filterChoiceLabels(),
              (std::vector<std::string>{"All", "Untranslated", "Translated", "Empty"}));
}

} // namespace
} // namespace parley::editor
