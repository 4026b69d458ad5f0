// Case folding and the search of the table, without a toolkit.
#include "editor/find_text.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace parley::editor {
namespace {

using talktable::CodePage;

// Reached by reference, as CaseFolding::of hands back one object per code page rather than a fresh
// table; the tests below keep that reference.
const CaseFolding& western() {
    return CaseFolding::of(CodePage::Windows1252);
}

// Each row gives a character and the one it must fold to. A character with no partner, and a
// letter that is already small, must come back as itself.
TEST(FoldCase, FoldsTheLettersOfTheCodePagesAndNothingElse) {
    struct Case {
        char32_t character;
        char32_t fold;
    };
    // Most rows sit at the edges of a run of letters, where a range test slips by one. '@' and '['
    // lie either side of A to Z, and 0xD7 lies among the accented capitals without being a letter.
    // Capitals are even at 0x100 but odd at 0x139, so parity alone does not decide. 0x178 folds
    // down to 0xFF, outside its own block. The dotted capital I (0x130) and the dotless small i
    // (0x131) stay themselves.
    const Case cases[] = {
        {U'A', U'a'},     {U'Z', U'z'},     {U'a', U'a'},   {U'@', U'@'},   {U'[', U'['},
        {0xC0, 0xE0},     {0xC9, 0xE9},     {0xDE, 0xFE},   {0xD7, 0xD7},   {0xDF, 0xDF},
        {0xF7, 0xF7},     {0xB5, 0x3BC},    {0x100, 0x101}, {0x101, 0x101}, {0x130, 0x130},
        {0x131, 0x131},   {0x132, 0x133},   {0x138, 0x138}, {0x139, 0x13A}, {0x13A, 0x13A},
        {0x147, 0x148},   {0x149, 0x149},   {0x14A, 0x14B}, {0x152, 0x153}, {0x160, 0x161},
        {0x176, 0x177},   {0x178, 0xFF},    {0x179, 0x17A}, {0x17D, 0x17E}, {0x17E, 0x17E},
        {0x17F, U's'},    {0x1A0, 0x1A1},   {0x1AF, 0x1B0}, {0x1B0, 0x1B0}, {0x386, 0x3AC},
        {0x387, 0x387},   {0x388, 0x3AD},   {0x38A, 0x3AF}, {0x38C, 0x3CC}, {0x38E, 0x3CD},
        {0x38F, 0x3CE},   {0x390, 0x390},   {0x391, 0x3B1}, {0x3A1, 0x3C1}, {0x3A2, 0x3A2},
        {0x3A3, 0x3C3},   {0x3AB, 0x3CB},   {0x3C2, 0x3C3}, {0x3C3, 0x3C3}, {0x400, 0x450},
        {0x40E, 0x45E},   {0x410, 0x430},   {0x42F, 0x44F}, {0x430, 0x430}, {0x490, 0x491},
        {0x20AC, 0x20AC}, {0x2122, 0x2122}, {0x5D0, 0x5D0}, {0x627, 0x627},
    };
    for (const Case& c : cases)
        EXPECT_EQ(foldCase(c.character), c.fold) << std::hex << "U+" << unsigned(c.character);
}

// Works in two halves: every listed pair must share a fold, then the number of distinct folds
// shows that no other bytes were merged.
TEST(CaseFolding, Windows1252FoldsExactlyItsLetterPairs) {
    const CaseFolding& folding = western();
    std::vector<std::pair<unsigned, unsigned>> pairs;
    for (unsigned c = 'A'; c <= 'Z'; ++c)
        pairs.emplace_back(c, c + 0x20);
    // 0xD7 is the multiplication sign, and 0x20 above it stands the division sign, so the pair is
    // left out though it fits the pattern.
    for (unsigned c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7)
            pairs.emplace_back(c, c + 0x20);
    // S, OE and Z with caron; Y with diaeresis.
    pairs.insert(pairs.end(), {{0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}});
    for (const auto& [capital, small] : pairs)
        EXPECT_EQ(folding.fold(static_cast<unsigned char>(capital)),
                  folding.fold(static_cast<unsigned char>(small)))
            << std::hex << capital << " / " << small;
    std::set<unsigned char> classes;
    for (unsigned byte = 0; byte < 256; ++byte)
        classes.insert(folding.fold(static_cast<unsigned char>(byte)));
    // The pairs share no byte, so each one takes a single class off the 256. There are 26 + 30 + 4
    // = 60 of them, which leaves 196; one wrongly merged byte would make it 195.
    EXPECT_EQ(classes.size(), 256 - pairs.size()) << "no other bytes fold alike";
    // The exact folding must hand back capitals and bytes above 0x7F untouched, since matching
    // case rests on it.
    EXPECT_EQ(CaseFolding::exact().fold("AbC\xC9"), "AbC\xC9");
}

// Folding goes by what a byte decodes to, so more than two bytes may share a class, and bytes 0x20
// apart have no special standing.
TEST(CaseFolding, BytesFoldAlikeWhereTheirCharactersDo) {
    // A made-up code page with three forms of sigma and a mu beside the micro sign.
    const auto decode = [](unsigned char byte) -> char32_t {
        switch (byte) {
        case 0xD3:
            return 0x3A3; // capital sigma
        case 0xF2:
            return 0x3C2; // final sigma
        case 0xF3:
            return 0x3C3;
        case 0xCC:
            return 0x39C; // capital mu
        case 0xEC:
            return 0x3BC;
        default:
            // Other bytes stand for the character of the same number, which makes 0xB5 the micro
            // sign without a case of its own.
            return byte;
        }
    };
    const CaseFolding folding = CaseFolding::forCodePage(decode);
    EXPECT_EQ(folding.fold(0xD3), folding.fold(0xF3));
    EXPECT_EQ(folding.fold(0xF2), folding.fold(0xF3));
    EXPECT_EQ(folding.fold(0xB5), folding.fold(0xEC)) << "micro sign and mu";
    // Capital mu and the micro sign both fold to 0x3BC, so 0xCC, 0xB5 and 0xEC form one class. The
    // next check keeps that class apart from sigma's.
    EXPECT_EQ(folding.fold(0xCC), folding.fold(0xEC));
    EXPECT_NE(folding.fold(0xF3), folding.fold(0xEC));
    // The needle is the capital, while the texts hold only the final and the small form, so
    // neither place can be found by comparing bytes or by trying just one other case.
    const TextMatcher sigma("\xD3", folding);
    EXPECT_EQ(sigma.find("xx\xF2"), 2u) << "three forms of one letter";
    EXPECT_EQ(sigma.find("\xF3"), 0u);

    // Six bytes for one letter, more than the block scan compares at once.
    const CaseFolding many = CaseFolding::forCodePage(
        [](unsigned char byte) -> char32_t { return byte >= 0xC0 && byte <= 0xC5 ? U'A' : byte; });
    // The match at 20 has twenty bytes on either side, so it lies neither in the first sixteen
    // bytes nor at the very end of the text.
    const std::string hay = std::string(20, '.') + "\xC5" + std::string(20, '.');
    EXPECT_EQ(TextMatcher("\xC0", many).find(hay), 20u);
    // With a second byte in the needle, the letter's many forms have to be matched together with a
    // byte that must follow it.
    EXPECT_EQ(TextMatcher("\xC0.", many).find(hay), 20u);
}

TEST(TextMatcher, FindsTheFirstPlaceWhereverItLies) {
    struct Case {
        std::string needle;
        std::string hay;
        bool matchCase;
        std::size_t expected;
    };
    const std::size_t none = std::string::npos;
    // Sixteen bytes of filler push a match to, across or past a multiple of sixteen, where a scan
    // by blocks has its seams.
    const std::string block(16, '.');
    // Places follow from the lengths: "end" after two blocks and "xx" is at 16 + 16 + 2 = 34, and
    // "ab" after 15 dots straddles bytes 15 and 16. In "a.b" the last 'a' of the twenty, at 19, is
    // followed by two dots and is a near miss; the match is at 20 + 1 + 16 = 37. An empty needle
    // finds nothing, unlike std::string::find, which would answer 0.
    const Case cases[] = {
        {"", "abc", false, none},
        {"abc", "ab", false, none},
        {"a", "a", false, 0},
        {"A", "xa", false, 1},
        {"A", "xa", true, none},
        {"Caf\xC9", "le caf\xE9!", false, 3},
        {"Caf\xC9", "le caf\xE9!", true, none},
        {"\xDF", "ss", false, none},
        {"ss", "\xDF", false, none},
        {"\x8A", "x\x9A", false, 1},
        {"end", block + block + "xxEND", false, 34},
        {"end", block + block + "xxENd", true, none},
        {"ab", block.substr(0, 15) + "ab" + block, false, 15},
        {"aaab", std::string(40, 'a') + "b", false, 37},
        {"a.b", std::string(20, 'a') + "." + block + "a.b", false, 37},
        {"needle", "needle" + block + block, false, 0},
        {"\xFF", block + "\x9F", false, 16},
        {block + "x", block + block + "x", false, 16},
    };
    for (const Case& c : cases) {
        // Matching case is asked for by the folding alone: the same matcher is given one that
        // leaves each byte as it is.
        const TextMatcher matcher(c.needle, c.matchCase ? CaseFolding::exact() : western());
        EXPECT_EQ(matcher.find(c.hay), c.expected) << '"' << c.needle << "\" in \"" << c.hay << '"';
    }
}

// Texts of a few letters in both cases, so that near misses abound: every answer agrees with
// a comparison at every place.
TEST(TextMatcher, AgreesWithAPlainComparisonOnRandomTexts) {
    const CaseFolding& folding = western();
    // Three letters in both cases and a dot, seven bytes in all; the accented pair makes sure that
    // folding beyond ASCII is met as well.
    const std::string letters = "aAbB\xE9\xC9.";
    // The fixed seed, and the remainder taken in place of a standard distribution, give the same
    // texts on each run, so a failing round can be repeated.
    std::mt19937 random(7);
    const auto text = [&](std::size_t length) {
        std::string out;
        for (std::size_t i = 0; i < length; ++i)
            out += letters[random() % letters.size()];
        return out;
    };
    for (int round = 0; round < 3000; ++round) {
        // The needle has 1 to 4 letters and is never empty, because std::string::find answers 0
        // for an empty one and the matcher does not. The text has 0 to 89 letters, so it may be
        // empty or shorter than the needle.
        const std::string needle = text(1 + random() % 4);
        const std::string hay = text(random() % 90);
        const std::string foldedNeedle = folding.fold(needle);
        // Folding both sides and then comparing bytes is the slow but plain answer. It holds
        // because folding keeps one byte for one byte, so places in the folded text are places in
        // the text.
        const std::string foldedHay = folding.fold(hay);
        ASSERT_EQ(TextMatcher(needle, folding).find(hay), foldedHay.find(foldedNeedle))
            << '"' << needle << "\" in \"" << hay << '"';
        ASSERT_EQ(TextMatcher(needle, CaseFolding::exact()).find(hay), hay.find(needle))
            << '"' << needle << "\" in \"" << hay << '"';
    }
}

// Five entries, built afresh for each test. "gate" occurs in the text of 0 and 1 and in the name
// of 2, with a capital only in 1; the cases below count on these indexes.
class FindEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        add("Guard", "the gate");
        add("", "Gate keys");
        add("gatekeeper", "hello");
        add("Smith", "sword");
        // "cafe" with a plain e is a near miss; only the last word, ending in a capital E acute,
        // answers to the accented needles.
        add("Innkeeper", "a cafe and a caf\xC9");
    }

    void add(const std::string& name, const std::string& text) {
        // Taken before the append, the count is the index the new entry is about to get.
        const std::uint32_t index = table.entryCount();
        table.appendBlankEntry();
        table.setMiscName(index, name);
        table.setEntryText(index, text);
    }

    talktable::EntryTable table;
};

TEST_F(FindEntryTest, StartsAfterFromAndWrapsRoundTheTable) {
    struct Case {
        const char* text;
        bool matchCase;
        bool namesOnly;
        std::optional<std::uint32_t> from;
        FindDirection direction;
        std::optional<std::uint32_t> expected;
    };
    using enum FindDirection;
    // The entry given as from is looked at last. Backward from 0 goes to 4, 3 and then 2, where
    // the name matches. "Gate" with its case, forward from 2, passes 3, 4 and 0, whose "gate" is
    // small, and stops at 1. Without a from, the search begins at the first entry, or at the last
    // when going backward.
    const Case cases[] = {
        {"gate", false, false, std::nullopt, Forward, 0},
        {"gate", false, false, 0, Forward, 1},
        {"gate", false, false, 1, Forward, 2},
        {"gate", false, false, 2, Forward, 0},
        {"gate", false, false, std::nullopt, Backward, 2},
        {"gate", false, false, 0, Backward, 2},
        {"gate", false, false, 2, Backward, 1},
        {"Gate", true, false, 2, Forward, 1},
        {"gate", true, false, 0, Forward, 2},
        {"gate", false, true, 0, Forward, 2},
        {"gate", false, true, 2, Forward, 2} /* round to itself */,
        {"keeper", false, true, 2, Forward, 4},
        {"hello", false, true, std::nullopt, Forward, std::nullopt},
        {"CAF\xE9", false, false, 0, Forward, 4},
        {"caf\xC9", true, false, 0, Forward, 4},
        {"caf\xE9", true, false, 0, Forward, std::nullopt},
        {"sword", false, false, 99, Forward, 3} /* a from beyond the table: from the top */,
        {"dragon", false, false, 1, Forward, std::nullopt},
        {"", false, false, 1, Forward, std::nullopt},
    };
    for (const Case& c : cases) {
        const FindQuery query{c.text, c.matchCase, c.namesOnly};
        EXPECT_EQ(findEntry(table, query, western(), c.from, c.direction), c.expected)
            << '"' << c.text << "\" case " << c.matchCase << " names " << c.namesOnly << " from "
            << (c.from ? static_cast<int>(*c.from) : -1)
            << (c.direction == Forward ? " forward" : " backward");
    }
}

// With no entries there is no index to begin at or wrap round to, and the answer must be no entry
// rather than 0.
TEST(FindEntry, AnEmptyTableHoldsNothing) {
    const talktable::EntryTable table;
    EXPECT_EQ(findEntry(table, FindQuery{"a"}, western(), std::nullopt, FindDirection::Forward),
              std::nullopt);
}

// Capital and small letter pairs of the code pages, by character: wherever a code page holds
// both, their bytes fold alike; the pairs that are no pairs never do.
TEST(CaseFolding, EachCodePageFoldsTheLetterPairsItHolds) {
    const std::pair<char32_t, char32_t> alike[] = {
        {U'Q', U'q'},   {0xC9, 0xE9},   {0x160, 0x161}, {0x178, 0xFF},  {0x141, 0x142},
        {0x15A, 0x15B}, {0x158, 0x159}, {0x150, 0x151}, {0x416, 0x436}, {0x401, 0x451},
        {0x490, 0x491}, {0x40E, 0x45E}, {0x3A3, 0x3C3}, {0x3C2, 0x3C3}, {0x386, 0x3AC},
        {0x39C, 0xB5},  {0x11E, 0x11F}, {0x15E, 0x15F}, {0x104, 0x105}, {0x16A, 0x16B},
        {0x110, 0x111}, {0x1A0, 0x1A1}, {0x1AF, 0x1B0}, {0x152, 0x153}, {0x102, 0x103},
    };
    // Looks alone do not make a pair: both Turkish i's stay apart from the ASCII ones, and an
    // accent is not dropped.
    const std::pair<char32_t, char32_t> unlike[] = {
        {U'I', 0x131}, {0x130, U'i'}, {0xDF, U's'}, {U'a', 0xE0}, {0x5D0, 0x5D1}, {0xD7, 0xF7},
    };
    int pairsHeld = 0;
    for (const CodePage page : talktable::AllCodePages) {
        const CaseFolding& folding = CaseFolding::of(page);
        const auto check = [&](std::pair<char32_t, char32_t> pair, bool expected) {
            const auto a = talktable::encode(page, pair.first);
            const auto b = talktable::encode(page, pair.second);
            // A code page that lacks either character has nothing to compare, so the pair is
            // passed over there.
            if (!a || !b)
                return;
            ++pairsHeld;
            EXPECT_EQ(folding.fold(*a) == folding.fold(*b), expected)
                << talktable::codePageName(page) << std::hex << " U+" << unsigned(pair.first)
                << " U+" << unsigned(pair.second);
        };
        for (const auto& pair : alike)
            check(pair, true);
        for (const auto& pair : unlike)
            check(pair, false);
    }
    // Since check returns quietly for pairs a page lacks, an encode that found nothing would let
    // the loop pass without one comparison; the count rules that out.
    EXPECT_GT(pairsHeld, 60) << "the pairs reach every code page";
    // Compares addresses, not contents: asking twice for a page must give the same object.
    EXPECT_EQ(&CaseFolding::of(CodePage::Windows1253), &CaseFolding::of(CodePage::Windows1253));
}

} // namespace
} // namespace parley::editor
