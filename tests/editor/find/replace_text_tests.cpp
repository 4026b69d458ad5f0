// Matching and replacing in entries, without a toolkit: plain and expression forms, the code
// page's limits, and the plan Replace all works from.
#include "editor/replace_change.h"
#include "editor/replace_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace parley::editor {
namespace {

using talktable::CodePage;
using Outcome = EntryReplacement::Outcome;

// Sets the two texts only; every option stays as ReplaceQuery has it by default, and the helpers
// below switch on what a case needs.
ReplaceQuery plain(std::string find, std::string with) {
    ReplaceQuery query;
    query.findText = std::move(find);
    query.replaceText = std::move(with);
    return query;
}

ReplaceQuery regex(std::string find, std::string with) {
    ReplaceQuery query = plain(std::move(find), std::move(with));
    query.regularExpression = true;
    return query;
}

// Takes the query by value and returns the changed copy, so an option can be set inside an
// initializer list, as in with(plain("cat", "dog"), WholeWords). It is a template because each
// lambda has a type of its own.
template <class Change> ReplaceQuery with(ReplaceQuery query, Change change) {
    change(query);
    return query;
}

const auto MatchCase = [](ReplaceQuery& q) { q.matchCase = true; };
const auto WholeWords = [](ReplaceQuery& q) { q.wholeWords = true; };
const auto NamesOnly = [](ReplaceQuery& q) { q.miscNamesOnly = true; };

// One entry, one query and what must come of it. For Replaced, newName and newText are both
// compared, so a row has to repeat the half that stays the same; for the other outcomes they are
// left empty and not read.
struct Case {
    const char* what;
    ReplaceQuery query;
    std::string name;
    std::string text;
    Outcome outcome;
    std::string newName; // with Replaced
    std::string newText;
    ReplaceRefusal refusal = ReplaceRefusal::Unholdable; // with Refused
    CodePage page = CodePage::Windows1252;
};

// Texts are bytes of the row's code page, while an expression's \x{...} names a Unicode character:
// 0x119 becomes the byte 0xEA in windows-1250. Literals such as "\xE7" "a" are split because a hex
// escape would swallow the 'a' as another digit. Texts with a zero byte are given their length, as
// a plain literal would end at the zero.
std::vector<Case> cases() {
    // The longest text an entry takes. The row that fits swaps one byte for one and stays at
    // 65535; 40000 letters doubled make 80000. In the zero byte row only the leading "b" grows,
    // but with the untouched rest the text comes to 65536 and is refused.
    const std::string longA(65535, 'a');
    return {
        {"plain, case ignored", plain("cat", "dog"), "Cat", "a cat, a CAT", Outcome::Replaced,
         "dog", "a dog, a dog"},
        {"plain, case matched", with(plain("Cat", "dog"), MatchCase), "cat", "Cat cat",
         Outcome::Replaced, "cat", "dog cat"},
        // \xC9 is E acute, \xE9 its small letter in windows-1252.
        {"plain, accented capitals fold as Find folds them", plain("\xC9t\xC9", "summer"), "",
         "l'\xE9t\xE9", Outcome::Replaced, "", "l'summer"},
        {"plain, no match", plain("cow", "dog"), "cat", "cat", Outcome::NoMatch, "", ""},
        {"plain, whole words", with(plain("cat", "dog"), WholeWords), "", "cat catalog bobcat cat.",
         Outcome::Replaced, "", "dog catalog bobcat dog."},
        {"plain, whole words: an accented letter is part of the word",
         with(plain("caf", "x"), WholeWords), "", "caf\xE9", Outcome::NoMatch, "", ""},
        {"plain, whole words: only word neighbours count", with(plain("-", "+"), WholeWords), "",
         "a-b a - b", Outcome::Replaced, "", "a-b a + b"},
        {"plain, misc names only", with(plain("cat", "dog"), NamesOnly), "cat", "cat",
         Outcome::Replaced, "dog", "cat"},
        {"plain, misc names only, a match in the text alone", with(plain("cat", "dog"), NamesOnly),
         "name", "cat", Outcome::NoMatch, "", ""},
        {"plain, the same bytes again", plain("cat", "cat"), "", "cat", Outcome::Unchanged, "", ""},
        {"plain, '$1' is no group without an expression", plain("cat", "$1"), "", "cat",
         Outcome::Replaced, "", "$1"},
        {"plain, after the first zero byte nothing is touched", plain("cat", "dog"), "",
         std::string("cat\0cat", 7), Outcome::Replaced, "", std::string("dog\0cat", 7)},
        {"regex with numbered groups", regex("(\\w+)@(\\w+)", "$2 at $1"), "", "ann@home",
         Outcome::Replaced, "", "home at ann"},
        {"regex with named groups", regex("(?<first>\\w+) (?<last>\\w+)", "${last}, ${first}"), "",
         "Ann Lee", Outcome::Replaced, "", "Lee, Ann"},
        {"regex, Unicode case ignored", regex("\xC9T\xC9", "summer"), "", "\xE9t\xE9",
         Outcome::Replaced, "", "summer"},
        {"regex, case matched", with(regex("\xC9T\xC9", "summer"), MatchCase), "", "\xE9t\xE9",
         Outcome::NoMatch, "", ""},
        {"regex, Unicode word characters", regex("\\w+", "<$0>"), "",
         "\xE7"
         "a va",
         Outcome::Replaced, "",
         "<\xE7"
         "a> <va>"},
        {"regex, upper case into the code page", regex("\\w+", "\\U$0"), "",
         "\xE7"
         "a",
         Outcome::Replaced, "",
         "\xC7"
         "A"},
        {"regex, whole words", with(regex("ca.", "dog"), WholeWords), "", "cat cast cab",
         Outcome::Replaced, "", "dog cast dog"},
        // U+4E2D has no byte in windows-1252.
        {"regex, a result the code page cannot hold", regex("cat", "\\x{4E2D}"), "", "cat",
         Outcome::Refused, "", "", ReplaceRefusal::Unholdable},
        {"regex, the same character in a code page that holds it", regex("cat", "\\x{0119}"), "",
         "cat", Outcome::Replaced, "", "\xEA", ReplaceRefusal::Unholdable, CodePage::Windows1250},
        {"regex, a zero byte would cut the text", regex("cat", "\\x{0}"), "", "cat",
         Outcome::Refused, "", "", ReplaceRefusal::ZeroByte},
        {"regex, Cyrillic in its code page", regex("\xCA\xCE\xD2", "\xEF\xF1\xE0"), "",
         "\xEA\xEE\xF2!", Outcome::Replaced, "", "\xEF\xF1\xE0!", ReplaceRefusal::Unholdable,
         CodePage::Windows1251},
        {"a text of 65535 bytes is taken", plain("b", "a"), "", longA.substr(1) + "b",
         Outcome::Replaced, "", longA},
        {"a text over 65535 bytes is refused", plain("a", "aa"), "", longA.substr(0, 40000),
         Outcome::Refused, "", "", ReplaceRefusal::TextTooLong},
        {"an expression's text over 65535 bytes is refused", regex("a", "aa"), "",
         longA.substr(0, 40000), Outcome::Refused, "", "", ReplaceRefusal::TextTooLong},
        {"a text over 65535 bytes counts what follows its zero byte", plain("b", "bb"), "",
         std::string("b\0", 2) + longA.substr(2), Outcome::Refused, "", "",
         ReplaceRefusal::TextTooLong},
        {"a misc name of 22 bytes is taken", plain("x", "0123456789abcdefghijk"), "x", "",
         Outcome::Replaced, "0123456789abcdefghijk", ""},
        {"a misc name over 22 bytes is refused", plain("x", "0123456789abcdefghijkl"), "xx", "",
         Outcome::Refused, "", "", ReplaceRefusal::MiscNameTooLong},
    };
}

TEST(TextReplacer, ReplacesEveryMatchOrSaysWhyNot) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        const TextReplacer replacer(c.query, c.page);
        // A refusal or a failure belongs to an entry; the query itself has to be accepted in every
        // row.
        ASSERT_TRUE(replacer.valid()) << replacer.error();
        const EntryReplacement result = replacer.replaceInEntry(c.name, c.text);
        EXPECT_EQ(result.outcome, c.outcome) << result.error;
        // matches answers whether anything is found, not whether replacing would work, so it must
        // be true for Unchanged and Refused as well.
        EXPECT_EQ(replacer.matches(c.name, c.text), c.outcome != Outcome::NoMatch);
        if (c.outcome == Outcome::Replaced) {
            EXPECT_EQ(result.miscName, c.newName);
            EXPECT_EQ(result.text, c.newText);
            // The flags are worked out from the expected strings: with misc names only, "cat" and
            // "cat" become "dog" and "cat", so the name is flagged and the text is not.
            EXPECT_EQ(result.miscNameChanged, c.newName != c.name);
            EXPECT_EQ(result.textChanged, c.newText != c.text);
        }
        if (c.outcome == Outcome::Refused) {
            EXPECT_EQ(result.refusal, c.refusal);
        }
    }
}

TEST(TextReplacer, ABadExpressionSaysWhereAndMatchesNothing) {
    struct Bad {
        ReplaceQuery query;
        std::string error;
    };
    // Positions count from 1 in the expression as typed. "ab(c" lacks its parenthesis at the end,
    // one past its four characters, hence 5, and whole words must not shift that number. In the
    // quantifier row "*+" is one possessive quantifier, so the '?' at 4 has nothing left to
    // repeat.
    const Bad bad[] = {
        {regex("ab(c", "x"), "missing closing parenthesis at character 5"},
        {with(regex("ab(c", "x"), WholeWords), "missing closing parenthesis at character 5"},
        // The words' frame would pair it.
        {with(regex("a)(b", "x"), WholeWords), "unmatched closing parenthesis at character 2"},
        // Characters, not bytes: the E acute is two bytes of UTF-8.
        {regex("\xE9*+?", "x"), "quantifier does not follow a repeatable item at character 4"},
        {regex("[z-a]", "x"), "range out of order in character class at character 4"},
    };
    for (const Bad& b : bad) {
        const TextReplacer replacer(b.query, CodePage::Windows1252);
        EXPECT_FALSE(replacer.valid());
        EXPECT_EQ(replacer.error(), b.error);
        // The entry holds the first expression letter for letter, so falling back to a plain
        // search would show up here.
        EXPECT_FALSE(replacer.matches("ab(c", "ab(c"));
        EXPECT_EQ(replacer.replaceInEntry("ab(c", "ab(c").outcome, Outcome::NoMatch);
    }
    // An empty text to find is turned down as well, since it would match at every place.
    const TextReplacer empty(plain("", "x"), CodePage::Windows1252);
    EXPECT_FALSE(empty.valid());
}

TEST(TextReplacer, AnExpressionThatFailsOnAnEntryIsReportedNotCrashed) {
    // The expression compiles, so the replacer is valid; the missing group 9 comes to light only
    // when a match is being replaced, and is then reported for that entry.
    const TextReplacer unknownGroup(regex("(a)", "$9"), CodePage::Windows1252);
    ASSERT_TRUE(unknownGroup.valid());
    const EntryReplacement missing = unknownGroup.replaceInEntry("", "a");
    EXPECT_EQ(missing.outcome, Outcome::Failed);
    EXPECT_EQ(missing.error, "unknown substring in the replacement at character 3");

    // Backtracking without end gives up at the match limit rather than freeze the window.
    const TextReplacer runaway(regex("(a|aa)+$", "x"), CodePage::Windows1252);
    ASSERT_TRUE(runaway.valid());
    // A steady clock, so that setting the system time during the test cannot upset the bound of
    // five seconds.
    const auto start = std::chrono::steady_clock::now();
    const EntryReplacement stopped = runaway.replaceInEntry("", std::string(60, 'a') + "b");
    EXPECT_EQ(stopped.outcome, Outcome::Failed);
    EXPECT_EQ(stopped.error, "match limit exceeded");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Adds to whatever the table already holds and returns the same table, so a later call can put
// further entries behind the first ones.
talktable::EntryTable& tableOf(talktable::EntryTable& table,
                               const std::vector<std::pair<std::string, std::string>>& entries) {
    for (const auto& [name, text] : entries) {
        table.appendBlankEntry();
        table.setMiscName(table.entryCount() - 1, name);
        // Set as bytes because one caller passes a text with a zero byte in the middle.
        table.setEntryTextBytes(table.entryCount() - 1, text);
    }
    return table;
}

// Rows that note what they were told.
class NotedRows final : public EntryRows {
public:
    // One line per call, in the order of the calls, so a test can compare the whole conversation
    // at once. The tests clear it between steps.
    std::vector<std::string> log;

    void appendEntryRows(std::uint32_t first, std::uint32_t count) override {
        log.push_back("append " + std::to_string(first) + " " + std::to_string(count));
    }
    void deleteEntryRow(std::uint32_t index) override {
        log.push_back("delete " + std::to_string(index));
    }
    void updateEntryRow(std::uint32_t index) override {
        log.push_back("update " + std::to_string(index));
    }
    void hideEntryList() override { log.emplace_back("hide"); }
    void showEntryList() override { log.emplace_back("show"); }
    void selectEntryRow(std::uint32_t index) override {
        log.push_back("select " + std::to_string(index));
    }
};

// Name and text joined by '|', such as "dog|no", so that one comparison covers the visible state
// of the table.
std::vector<std::string> textsOf(const talktable::EntryTable& table) {
    std::vector<std::string> texts;
    for (std::uint32_t i = 0; i < table.entryCount(); ++i)
        texts.push_back(std::string(table.miscNameText(i)) + "|" +
                        std::string(table.entryTextBytes(i)));
    return texts;
}

TEST(ReplaceInTable, ChangesWhatItCanAsOneStepAndListsTheRest) {
    talktable::EntryTable table;
    // "cat" is in entries 0, 1, 3 and 4: in the name, in the text, in both, and in the text again.
    // Entry 2 has no match and must be neither listed nor updated.
    tableOf(table, {{"cat", "no"}, {"", "a cat"}, {"", "none"}, {"cat", "cat"}, {"", "cat"}});
    const std::vector<std::string> before = textsOf(table);
    NotedRows rows;
    const TextReplacer unholdable(regex("cat", "\\x{4E2D}"), CodePage::Windows1252);
    const ReplaceResult refused = replaceInTable(table, rows, unholdable);
    // Where nothing was changed there is no step, so callers have to check for null before they
    // use it.
    EXPECT_EQ(refused.step, nullptr);
    ASSERT_EQ(refused.refused.size(), 4u);
    EXPECT_EQ(refused.refused[0].index, 0u);
    EXPECT_EQ(refused.refused[3].index, 4u);
    EXPECT_EQ(textsOf(table), before);
    EXPECT_TRUE(rows.log.empty());

    const TextReplacer dogs(plain("cat", "dog"), CodePage::Windows1252);
    ReplaceResult done = replaceInTable(table, rows, dogs);
    ASSERT_NE(done.step, nullptr);
    // Counts entries and not matches: entry 3 changes in both name and text and still counts once.
    EXPECT_EQ(done.changed, 4u);
    EXPECT_EQ(done.step->name(), "replace in 4 entries");
    const std::vector<std::string> after{"dog|no", "|a dog", "|none", "dog|dog", "|dog"};
    EXPECT_EQ(textsOf(table), after);
    // The list is hidden once before the first update and shown once after the last, with one
    // update for each changed entry.
    EXPECT_EQ(rows.log, (std::vector<std::string>{"hide", "update 0", "update 1", "update 3",
                                                  "update 4", "show"}));
    done.step->undo(table, rows);
    EXPECT_EQ(textsOf(table), before);
    done.step->redo(table, rows);
    EXPECT_EQ(textsOf(table), after);
    // Puts "cat" back, so that the replacing of a single entry below has something to find.
    done.step->undo(table, rows);

    rows.log.clear();
    // The last argument limits the work to that entry. The step is then named after it, and its
    // one row is updated without hiding the list.
    const ReplaceResult one = replaceInTable(table, rows, dogs, 4u);
    EXPECT_EQ(one.changed, 1u);
    EXPECT_EQ(one.step->name(), "replace in entry 4");
    EXPECT_EQ(rows.log, (std::vector<std::string>{"update 4"}));
    // Restores entry 4 too; the failing run below needs entries that match before it comes to the
    // bad one.
    one.step->undo(table, rows);

    // One failure anywhere, after entries it changed: every change goes back.
    tableOf(table, {{"", std::string(60, 'a') + "b"}});
    const std::vector<std::string> longer = textsOf(table);
    rows.log.clear();
    // The first alternative replaces "cat" in 0, 1, 3 and 4; the second runs into the match limit
    // on the new entry 5.
    const TextReplacer failing(regex("cat|(a|aa)+$", "dog"), CodePage::Windows1252);
    const ReplaceResult failed = replaceInTable(table, rows, failing);
    EXPECT_EQ(failed.failedEntry, 5u);
    EXPECT_EQ(failed.error, "match limit exceeded");
    EXPECT_EQ(failed.step, nullptr);
    EXPECT_EQ(textsOf(table), longer);
    // Not even a hide was sent, so on a failure the rows hear nothing and have nothing to take
    // back.
    EXPECT_TRUE(rows.log.empty());
}

TEST(FindReplaceEntry, GoesOnFromTheSelectedEntryRoundTheEnd) {
    talktable::EntryTable table;
    // The last entry has "cat" only behind a zero byte; its length is given as 6 so that those
    // bytes reach the table.
    tableOf(table, {{"", "cat"}, {"", "no"}, {"", "cat"}, {"", std::string("no\0cat", 6)}});
    const TextReplacer replacer(plain("cat", "dog"), CodePage::Windows1252);
    EXPECT_EQ(findReplaceEntry(table, replacer, std::nullopt), 0u);
    // The selected entry 0 matches as well but is passed over, or repeated calls would never move
    // on.
    EXPECT_EQ(findReplaceEntry(table, replacer, 0u), 2u);
    // Past the last, and what follows a zero byte is not looked at.
    EXPECT_EQ(findReplaceEntry(table, replacer, 2u), 0u);
    const TextReplacer none(plain("cow", "dog"), CodePage::Windows1252);
    // After a full round without a match the search ends with no entry instead of starting over.
    EXPECT_EQ(findReplaceEntry(table, none, 1u), std::nullopt);
}

} // namespace
} // namespace parley::editor
