/*
 * Pins down how a translated entry is compared with its original, from the small text scanners up
 * to the findings of checkTranslation. Most tests walk a table of cases and print the text or a
 * label on failure, so a new rule usually means a new row. Entries carry raw bytes with a code
 * page, or no page for UTF-8, and several rows exist to show that characters are compared, not
 * bytes. The expected lists also fix the order of findings and the exact wording of messages.
 */
#include "talktable/translation_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace parley::talktable {
namespace {

constexpr CodePage W1250 = CodePage::Windows1250;
constexpr CodePage W1251 = CodePage::Windows1251;
constexpr CodePage W1252 = CodePage::Windows1252;

std::vector<std::string> asStrings(const std::vector<std::string_view>& views) {
    return {views.begin(), views.end()};
}

TEST(Placeholders, TokensAreFoundWhereTheyStandAndNowhereElse) {
    struct Case {
        std::string text;
        std::vector<std::string> tokens;
    };
    // A token is "<", perhaps "/", an ASCII name without spaces, then ">". Another "<" starts the
    // search afresh, so "<<A>>" gives "<A>" and "<unclosed and <B>" gives "<B>". Tokens come back
    // in the order of the text.
    const Case cases[] = {
        {"Hello <FullName>, <CUSTOM0> waits.", {"<FullName>", "<CUSTOM0>"}},
        {"<StartAction>go</Start>", {"<StartAction>", "</Start>"}},
        {"<color=#FF0000>red</color>", {"<color=#FF0000>", "</color>"}},
        {"a < b > c", {}},
        {"<>, <<, >>, </>, <a b>", {}},
        {"<<A>>", {"<A>"}},
        {"<unclosed and <B>", {"<B>"}},
        {"<C", {}},
        {"<_x.y:z-1>", {"<_x.y:z-1>"}},
        {"<\xC5\x81>", {}}, // only ASCII names
    };
    for (const Case& c : cases)
        EXPECT_EQ(asStrings(placeholders(c.text)), c.tokens) << c.text;
}

TEST(LineBreaks, EachFormCountsOnce) {
    struct Case {
        std::string text;
        std::size_t breaks;
    };
    // CR LF is one break, while a lone CR or a lone LF is one each. So "\n\r" has two, and
    // "\r\r\n" has two as well: a lone CR, then a pair.
    const Case cases[] = {
        {"", 0},     {"a", 0},        {"a\r\nb", 1}, {"a\nb\n", 2},
        {"a\rb", 1}, {"\r\n\r\n", 2}, {"\n\r", 2},   {"\r\r\n", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lineBreakCount(c.text), c.breaks) << testing::PrintToString(c.text);
}

TEST(CharacterCount, CountsCodePointsOfUtf8) {
    EXPECT_EQ(characterCount(""), 0u);
    EXPECT_EQ(characterCount("Caf\xC3\xA9"), 4u);
    EXPECT_EQ(characterCount("\xF0\x9F\x98\x80!"), 2u);
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // \xFF escape.
    EXPECT_EQ(characterCount("a\xFF"
                             "b"),
              3u); // a stray byte is one
}

TEST(UnholdableCharacters, AreNamedWhereTheyStand) {
    struct Case {
        std::string utf8;
        CodePage page;
        std::vector<std::pair<std::size_t, char32_t>> found; // offset, character
    };
    // Offsets count bytes of the UTF-8 text, not characters: the second "ę" of "Dziękuję" is at 8
    // because the first one takes two bytes. A byte that is not valid UTF-8 is reported as U+FFFD.
    const Case cases[] = {
        {"Dzi\xC4\x99kuj\xC4\x99", W1252, {{3, U'\u0119'}, {8, U'\u0119'}}},
        {"Dzi\xC4\x99kuj\xC4\x99", W1250, {}},
        {"Caf\xC3\xA9 \xE2\x82\xAC", W1251, {{3, U'\u00E9'}}}, // the euro sign it holds
        {"a\xF0\x9F\x98\x80", W1252, {{1, U'\U0001F600'}}},
        {"a\xFF", W1252, {{1, U'\uFFFD'}}},
        {"", W1252, {}},
    };
    for (const Case& c : cases) {
        // Pairs leave out the length, which the check after the loop covers.
        std::vector<std::pair<std::size_t, char32_t>> found;
        for (const UnholdableCharacter& character : unholdableCharacters(c.utf8, c.page))
            found.emplace_back(character.at, character.character);
        EXPECT_EQ(found, c.found) << c.utf8;
    }
    // The length is in bytes too: one character, four bytes. If nothing were found, at() would
    // throw and fail the test instead of reading past the end.
    EXPECT_EQ(unholdableCharacters("\xF0\x9F\x98\x80", W1252).at(0).length, 4u);
}

TEST(EntryStates, FollowTheOriginalAsCharacters) {
    struct Case {
        const char* what;
        std::optional<CodedEntry> original;
        CodedEntry translation;
        EntryState state;
    };
    // An original without text gives Translated whatever the translation holds, even when both are
    // empty, so that case takes precedence over both Empty and Untranslated. Otherwise equal
    // characters mean Untranslated, also when the bytes differ.
    const Case cases[] = {
        {"past the original", std::nullopt, {"", "Bonjour", W1252}, EntryState::NotInOriginal},
        {"same text",
         CodedEntry{"", "Hello", W1252},
         {"", "Hello", W1252},
         EntryState::Untranslated},
        {"another text",
         CodedEntry{"", "Hello", W1252},
         {"", "Bonjour", W1252},
         EntryState::Translated},
        {"no text where the original has one",
         CodedEntry{"", "Hello", W1252},
         {"", "", W1252},
         EntryState::Empty},
        {"nothing to translate, nothing there",
         CodedEntry{"", "", W1252},
         {"", "", W1252},
         EntryState::Translated},
        {"nothing to translate, a text added",
         CodedEntry{"", "", W1252},
         {"", "x", W1252},
         EntryState::Translated},
        // 0xE9 is "é" in windows-1252 and windows-1250, but "й" in windows-1251.
        {"same character, other page",
         CodedEntry{"", "Caf\xE9", W1252},
         {"", "Caf\xE9", W1250},
         EntryState::Untranslated},
        {"same byte, other character",
         CodedEntry{"", "Caf\xE9", W1252},
         {"", "Caf\xE9", W1251},
         EntryState::Translated},
        {"UTF-8 against a page",
         CodedEntry{"", "Caf\xE9", W1252},
         {"", "Caf\xC3\xA9", std::nullopt},
         EntryState::Untranslated},
        {"the name does not count",
         CodedEntry{"Guard", "Hello", W1252},
         {"Garde", "Hello", W1252},
         EntryState::Untranslated},
    };
    // A null original stands for an entry past the end of the original table.
    for (const Case& c : cases)
        EXPECT_EQ(entryState(c.original ? &*c.original : nullptr, c.translation), c.state)
            << c.what;
}

// Keeps order and repeats, so the comparisons below fail if a rule reports twice or out of turn.
std::vector<CheckKind> kindsOf(const std::vector<CheckFinding>& findings) {
    std::vector<CheckKind> kinds;
    for (const CheckFinding& finding : findings)
        kinds.push_back(finding.kind);
    return kinds;
}

TEST(TranslationChecks, EachRuleOnItsCases) {
    using K = CheckKind;
    struct Case {
        const char* what;
        CodedEntry original;
        CodedEntry translation;
        CheckLimits limits;
        std::vector<CheckKind> kinds;
    };
    // The limits are the greatest length ratio, then the greatest size; an unset one reports
    // nothing. Both are inclusive: 8 characters against 4 pass a ratio of 2.0 and 9 do not, and 5
    // bytes pass a limit of 5 and 6 do not. Eight "é" in UTF-8 take 16 bytes, yet pass a ratio of
    // 2.0 and a limit of 8. An empty translation of a text yields Empty alone, but an untranslated
    // one is still measured.
    const Case cases[] = {
        {"a clean translation",
         {"", "Hello <FullName>!", W1252},
         {"", "Salut <FullName> !", W1252},
         {},
         {}},
        {"tokens in another order", {"", "<A> and <B>", W1252}, {"", "<B> et <A>", W1252}, {}, {}},
        {"a token lost",
         {"", "Take <CUSTOM0>.", W1252},
         {"", "Prends.", W1252},
         {},
         {K::Placeholders}},
        {"a token once where twice",
         {"", "<A>, <A>", W1252},
         {"", "<A>", W1252},
         {},
         {K::Placeholders}},
        {"a token misspelt",
         {"", "<FullName>", W1252},
         {"", "<Fullname>", W1252},
         {},
         {K::Placeholders}},
        {"a line break lost", {"", "a\r\nb", W1252}, {"", "a b", W1252}, {}, {K::LineBreaks}},
        {"CR LF against LF", {"", "a\r\nb", W1252}, {"", "x\ny", W1252}, {}, {}},
        {"untranslated", {"", "Hello", W1252}, {"", "Hello", W1252}, {}, {K::Untranslated}},
        {"untranslated across pages",
         {"", "Caf\xE9", W1252},
         {"", "Caf\xE9", W1250},
         {},
         {K::Untranslated}},
        {"empty: its tokens and breaks are not named",
         {"", "<A>\nb", W1252},
         {"", "", W1252},
         {},
         {K::Empty}},
        {"both empty", {"", "", W1252}, {"", "", W1252}, {}, {}},
        {"a text where the original has none",
         {"", "", W1252},
         {"", "<A>", W1252},
         {},
         {K::Placeholders}},
        {"twice as long, at the limit",
         {"", "abcd", W1252},
         {"", "abcdefgh", W1252},
         {2.0, std::nullopt},
         {}},
        {"over twice as long",
         {"", "abcd", W1252},
         {"", "abcdefghi", W1252},
         {2.0, std::nullopt},
         {K::Ratio}},
        {"UTF-8 counted in characters",
         {"", "abcd", W1252},
         {"", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", std::nullopt},
         {2.0, 8},
         {}},
        {"over the bytes",
         {"", "abcd", W1252},
         {"", "abcdef", W1252},
         {std::nullopt, 5},
         {K::Bytes}},
        {"at the bytes", {"", "abcd", W1252}, {"", "abcde", W1252}, {std::nullopt, 5}, {}},
        {"the bytes of an untranslated text too",
         {"", "abcdef", W1252},
         {"", "abcdef", W1252},
         {std::nullopt, 5},
         {K::Untranslated, K::Bytes}},
        {"another misc name", {"Guard", "Hi", W1252}, {"Garde", "Salut", W1252}, {}, {K::MiscName}},
        {"the same misc name across pages",
         {"Caf\xE9", "Hi", W1252},
         {"Caf\xE9", "Salut", W1250},
         {},
         {}},
        {"everything at once",
         {"Guard", "<A>\nHello", W1252},
         {"", "Bonjour tout le monde", W1252},
         {1.5, 10},
         {K::Placeholders, K::LineBreaks, K::Ratio, K::Bytes, K::MiscName}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kindsOf(checkTranslation(c.original, c.translation, c.limits)), c.kinds)
            << c.what;
}

TEST(TranslationChecks, PlaceholderFindingsNameTheTokensOfEachSide) {
    // Tokens are matched by count, not just by presence: the original has "<A>" twice and the
    // translation once, so one "<A>" is missing, and "<C>" is listed twice as extra. Both sides
    // share a single finding.
    const std::vector<CheckFinding> findings =
        checkTranslation({"", "<StartAction>Go</Start> <A> <A> <B>", W1252},
                         {"", "<StartAction>Aller <A> <C> <B> <C>", W1252});
    // Stops the test here if the count is wrong, since the lines below index the first finding.
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].missing, (std::vector<std::string>{"</Start>", "<A>"}));
    EXPECT_EQ(findings[0].extra, (std::vector<std::string>{"<C>", "<C>"}));
    EXPECT_EQ(findings[0].message, "placeholders differ from the original's: missing </Start>, "
                                   "<A>; not in the original <C>, <C>");
}

TEST(TranslationChecks, ManyDistinctTokensAreCheckedQuicklyAndNamedBriefly) {
    std::string original;
    // With this many different tokens, comparing each one against all the others would take
    // billions of steps.
    for (int i = 0; i < 50000; ++i)
        original += "<T" + std::to_string(i) + ">";
    const std::vector<CheckFinding> findings =
        checkTranslation({"", original, W1252}, {"", "<T0>", W1252});
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].missing.size(), 49999u);
    // Missing tokens keep the order of the original; sorted as text, "<T1>" would not come first.
    EXPECT_EQ(findings[0].missing.front(), "<T1>");
    // The message names 20 tokens, "<T1>" to "<T20>", and counts the rest: 49999 - 20 = 49979. The
    // missing list itself is not shortened.
    EXPECT_NE(findings[0].message.find(", <T20> and 49979 more"), std::string::npos)
        << findings[0].message.substr(0, 200);
}

TEST(TranslationChecks, MessagesSayWhatDiffers) {
    // Returns the first message only, so each pair below should break a single rule. With no
    // finding it gives an empty string, which fails the comparison instead of indexing an empty
    // vector.
    const auto message = [](const CodedEntry& original, const CodedEntry& translation,
                            const CheckLimits& limits = {}) {
        const std::vector<CheckFinding> findings = checkTranslation(original, translation, limits);
        return findings.empty() ? std::string() : findings[0].message;
    };
    EXPECT_EQ(message({"", "a\nb\nc", W1252}, {"", "a b\nc", W1252}),
              "1 line break where the original has 2");
    // 10 / 4 = 2.5, and the limit 2.0 is printed without its decimals.
    EXPECT_EQ(message({"", "abcd", W1252}, {"", "abcdefghij", W1252}, {2.0, std::nullopt}),
              "10 characters, 2.5 times the original's 4 (more than 2)");
    EXPECT_EQ(message({"", "abcd", W1252}, {"", "abcdef", W1252}, {std::nullopt, 5}),
              "6 bytes, more than 5");
    // Names decoded, each from its own page: 0xC6 is "Ć" in windows-1250.
    EXPECT_EQ(message({"\xC6"
                       "a",
                       "x", W1252},
                      {"\xC6"
                       "a",
                       "y", W1250}),
              "the misc name \"\xC4\x86"
              "a\" is not the original's \"\xC3\x86"
              "a\"");
}

TEST(CheckKinds, NamesGoBothWaysAndOnlyStructureIsAnError) {
    for (const CheckKind kind : AllCheckKinds) {
        EXPECT_EQ(checkKindByName(checkKindName(kind)), kind);
        // Comparing the two conditions checks both directions: these two kinds must be errors, and
        // the other kinds must not be.
        EXPECT_EQ(defaultLevel(kind) == CheckLevel::Error,
                  kind == CheckKind::Placeholders || kind == CheckKind::LineBreaks);
    }
    // The enumerator's spelling is not a name the lookup accepts.
    EXPECT_FALSE(checkKindByName("Placeholders"));
    EXPECT_FALSE(checkKindByName(""));
}

} // namespace
} // namespace parley::talktable
