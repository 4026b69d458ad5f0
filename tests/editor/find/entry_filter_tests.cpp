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

constexpr CodePage Western = CodePage::Windows1252;

TEST(EntryFilter, LetsThroughTheEntriesWhoseNumberNameOrShownTextHoldsTheText) {
    // Windows-1252: \xC9 is É, \xE9 é. What is typed is UTF-8.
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
                    {"", "why?"},                                // 8
                });
    struct Case {
        std::string text;
        std::vector<std::uint32_t> shown;
    };
    const Case cases[] = {
        {"hello", {0}}, // case ignored
        {"HELLO", {0}},
        {"greet", {1}},        // in the misc name
        {"caf\u00E9", {3, 4}}, // an accented letter in either case ...
        {"CAF\u00C9", {3, 4}},
        {"cafe", {5}},     // ... but not its plain letter, as Find
        {"why\u4E2D", {}}, // a character the code page cannot hold is no '?'
        {"why?", {8}},
        {"hidden", {}}, // past the text's first zero byte
        {"shown", {6}},
        {"1", {1, 7}}, // the number 1, and "12" in a text
        {"7", {7}},
        {"12", {7}},
        {"nowhere", {}},
        {"", {0, 1, 2, 3, 4, 5, 6, 7, 8}}, // no text: every entry
    };
    for (const Case& c : cases) {
        const EntryFilter filter(c.text, FilterChoice::All, Western, nullptr);
        EXPECT_EQ(passing(table, filter), c.shown) << '"' << c.text << '"';
        EXPECT_EQ(filter.passesAll(), c.text.empty()) << '"' << c.text << '"';
    }
}

TEST(EntryFilter, NumbersMatchAsTheIdColumnShowsThem) {
    talktable::EntryTable table;
    for (int i = 0; i < 120; ++i)
        table.appendBlankEntry();
    const EntryFilter filter("11", FilterChoice::All, Western, nullptr);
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
        const EntryFilter filter(c.text, c.choice, Western, &original);
        EXPECT_EQ(passing(table, filter), c.shown)
            << '"' << c.text << "\" choice " << static_cast<int>(c.choice);
    }
    // Without the original's states, a choice of state chooses nothing.
    const EntryFilter noStates("", FilterChoice::Empty, Western, nullptr);
    EXPECT_TRUE(noStates.passesAll());
    EXPECT_EQ(filterChoiceLabels(),
              (std::vector<std::string>{"All", "Untranslated", "Translated", "Empty"}));
}

// The original's texts are searched as characters of its own code page, the table's as
// characters of the table's, under each page's case folding.
TEST(EntryFilter, LooksInTheOriginalsTextsAsCharactersOfItsOwnCodePage) {
    talktable::EntryTable table; // windows-1252
    fill(table, {
                    {"", "Hello"},        // 0
                    {"", "\xCC\xE8\xF0"}, // 1: "Ìèð"
                    {"", "caf\xE9"},      // 2: "café"
                    {"", "Done"},         // 3: past the original's end
                });
    // Read in windows-1251: "Привет", "Мир", "КАФЕ" then, past a zero byte, "тайна".
    const std::vector<std::string> originals{
        "\xCF\xF0\xE8\xE2\xE5\xF2", "\xCC\xE8\xF0",
        std::string("\xCA\xC0\xD4\xC5\0\xF2\xE0\xE9\xED\xE0", 10)};
    FilterOriginal original;
    original.text = [&](std::uint32_t i) -> std::string_view {
        return i < originals.size() ? std::string_view(originals[i]) : std::string_view();
    };
    struct Case {
        CodePage originalPage;
        std::string typed; // UTF-8
        std::vector<std::uint32_t> shown;
    };
    constexpr CodePage Cyrillic = CodePage::Windows1251;
    const Case cases[] = {
        {Cyrillic, "\u043F\u0440\u0438\u0432\u0435\u0442", {0}}, // "привет": the original only
        {Cyrillic, "\u041F\u0420\u0418\u0412\u0415\u0422", {0}}, // "ПРИВЕТ"
        {Cyrillic, "\u043F\u0440\u0439\u0432", {}},  // "прйв": an accent is another letter
        {Cyrillic, "\u043C\u0438\u0440", {1}},       // "мир": the original's bytes ...
        {Cyrillic, "\u00EC\u00E8\u00F0", {1}},       // ... and "ìèð", the table's same bytes
        {Cyrillic, "\u043A\u0430\u0444\u0435", {2}}, // "кафе"
        {Cyrillic, "CAF\u00C9", {2}},                // "CAFÉ": the table's text
        {Cyrillic, "\u0442\u0430\u0439\u043D\u0430", {}}, // "тайна": past the zero byte
        {Cyrillic, "done", {3}},                          // past the original: its own text
        {Cyrillic, "hello", {0}},
        // The original in the table's page: the same bytes are the same characters.
        {Western, "\u043C\u0438\u0440", {}},
        {Western, "\u00EC\u00E8\u00F0", {1}},
        {Western, "\u00CA\u00C0", {2}}, // "ÊÀ", the original's bytes read in windows-1252
    };
    for (const Case& c : cases) {
        original.page = c.originalPage;
        const EntryFilter filter(c.typed, FilterChoice::All, Western, &original);
        EXPECT_EQ(passing(table, filter), c.shown)
            << '"' << c.typed << "\" in " << talktable::codePageName(c.originalPage);
    }
    // A table in the original's page, the original in another.
    original.page = Western;
    const EntryFilter filter("\u00EC\u00E8\u00F0", FilterChoice::All, Cyrillic, &original);
    EXPECT_EQ(passing(table, filter), (std::vector<std::uint32_t>{1}))
        << "only the original's bytes read as Western";
}

// A table large enough to be shared out among threads lets through what each entry's own
// look does.
TEST(EntryFilter, MarksTheSameEntriesInPartsAsOneByOne) {
    talktable::EntryTable table;
    constexpr std::uint32_t Count = 50000;
    for (std::uint32_t i = 0; i < Count; ++i) {
        table.appendBlankEntry();
        table.setEntryText(i, i % 7 == 0 ? "a gate" : (i % 11 == 0 ? "GATEWAY" : "wall"));
    }
    const std::vector<std::string> originals(Count / 2, "Gates");
    FilterOriginal original;
    original.text = [&](std::uint32_t i) -> std::string_view {
        return i < originals.size() && i % 13 == 0 ? std::string_view(originals[i])
                                                   : std::string_view();
    };
    original.page = CodePage::Windows1250;
    const FilterOriginal* const withs[] = {nullptr, &original};
    for (const FilterOriginal* with : withs) {
        const EntryFilter filter("gate", FilterChoice::All, Western, with);
        std::vector<std::uint8_t> shown(Count + 5, 1);
        filter.markHidden(table, shown);
        std::size_t kept = 0;
        for (std::uint32_t i = 0; i < Count; ++i) {
            ASSERT_EQ(shown[i] != 0, filter.passes(table, i)) << "entry " << i;
            kept += shown[i] != 0 ? 1U : 0U;
        }
        EXPECT_GT(kept, Count / 7);
        for (std::uint32_t i = Count; i < Count + 5; ++i)
            EXPECT_EQ(shown[i], 0) << "past the table's end";
    }
}

} // namespace
} // namespace parley::editor
