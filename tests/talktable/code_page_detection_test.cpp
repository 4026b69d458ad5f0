/*
 * Checks that the page a text was written in can be told from its bytes, and how sure the answer
 * is. The UTF-8 samples become one page's bytes in encoded(), and detectCodePage takes those as a
 * single string or as the names and texts of an EntryTable. Whole paragraphs in one page must
 * score high, while a single word or a mixture must score low. The samples are constant, so the
 * tests may run in any order.
 */
#include "talktable/code_page_detection.h"

#include <gtest/gtest.h>

#include <string>

namespace parley::talktable {
namespace {

// Lines a talk table of each language might hold, written for these tests.
const char* const Polish =
    "Dzień dobry, wędrowcze! Czy szukasz schronienia na noc? Gospoda za mostem jest pełna, "
    "ale możesz spać w stodole. Uważaj na wilki, które krążą po lesie.\n"
    "Źródło wody jest tuż za młynem; przynieś mi dzban, a dam ci chleb i ser.\n"
    "Ślubowałeś chronić tę wioskę. Żołnierze z zamku przyjdą dopiero jutro.\n";
const char* const Russian =
    "Добрый день, путник! Ты ищешь ночлег? Трактир за мостом полон, но можешь переночевать "
    "в амбаре. Берегись волков, что бродят в лесу.\n"
    "Колодец сразу за мельницей; принеси мне кувшин, и я дам тебе хлеба и сыра.\n"
    "Ты поклялся защищать эту деревню. Солдаты из замка придут только завтра.\n";
const char* const Greek =
    "Καλημέρα, ταξιδιώτη! Ψάχνεις κατάλυμα για τη νύχτα; Το πανδοχείο πέρα από τη γέφυρα "
    "είναι γεμάτο, αλλά μπορείς να κοιμηθείς στον αχυρώνα.\n"
    "Πρόσεχε τους λύκους που τριγυρνούν στο δάσος. Το πηγάδι είναι πίσω από τον μύλο.\n"
    "Ορκίστηκες να προστατεύεις αυτό το χωριό. Οι στρατιώτες θα έρθουν αύριο.\n";
// The letters İ, ı, ğ and ş matter: windows-1254 differs from windows-1252 in few places, and
// without these letters the sample would have the same bytes in both.
const char* const Turkish =
    "İyi günler, yolcu! Gece için bir sığınak mı arıyorsun? Köprünün ötesindeki han dolu, "
    "ama ahırda uyuyabilirsin. Ormanda dolaşan kurtlara dikkat et.\n"
    "Kuyu değirmenin hemen arkasında; bana bir testi getir, sana ekmek ve peynir vereyim.\n"
    "Bu köyü korumaya yemin ettin. Kaleden askerler ancak yarın gelecek.\n";
// These accented letters have the same bytes in windows-1254, so no byte rules that page out.
const char* const French =
    "Bonjour, voyageur ! Cherches-tu un abri pour la nuit ? L'auberge après le pont est "
    "pleine, mais tu peux dormir dans la grange. Méfie-toi des loups qui rôdent dans la forêt.\n"
    "Le puits est juste derrière le moulin ; apporte-moi une cruche et je te donnerai du pain.\n"
    "Tu as juré de protéger ce village. Les soldats du château n'arriveront que demain.\n";

// A character the page lacks is reported, but the calling test goes on: gtest's ASSERT macros need
// a void function, and this one returns the bytes.
std::string encoded(CodePage page, std::string_view utf8) {
    const EncodedText text = encodeUtf8Exactly(page, utf8);
    EXPECT_EQ(text.status, EncodedText::Status::Ok) << utf8;
    return text.bytes;
}

TEST(CodePageDetection, NamesThePageOfEachLanguage) {
    struct Case {
        const char* language;
        const char* text;
        CodePage page;
    };
    const Case cases[] = {
        {"Polish", Polish, CodePage::Windows1250}, {"Russian", Russian, CodePage::Windows1251},
        {"Greek", Greek, CodePage::Windows1253},   {"Turkish", Turkish, CodePage::Windows1254},
        {"French", French, CodePage::Windows1252},
    };
    for (const Case& c : cases) {
        const CodePageGuess guess = detectCodePage(encoded(c.page, c.text));
        EXPECT_EQ(guess.kind, CodePageGuess::Kind::Found) << c.language << ": " << guess.detected;
        EXPECT_EQ(guess.page, c.page) << c.language << ": " << guess.detected;
        EXPECT_GE(guess.confidence, 50) << c.language;
        EXPECT_LE(guess.confidence, 100) << c.language;
    }
}

TEST(CodePageDetection, TellsWhatIsNoWindowsPage) {
    EXPECT_EQ(detectCodePage("").kind, CodePageGuess::Kind::AsciiOnly);
    EXPECT_EQ(detectCodePage("Halt! Who goes there?\r\n").kind, CodePageGuess::Kind::AsciiOnly);
    // A table written by a tool that put UTF-8 in it.
    const CodePageGuess utf8 = detectCodePage(Polish);
    // Polish went in as UTF-8, without encoded(), so the guess names what it saw in detected and
    // leaves page empty.
    EXPECT_EQ(utf8.kind, CodePageGuess::Kind::Other);
    EXPECT_FALSE(utf8.page);
    EXPECT_EQ(utf8.detected, "UTF-8");
    EXPECT_EQ(describeGuess(utf8),
              "none of windows-1250 .. windows-1258 (the texts look like UTF-8)");
}

TEST(CodePageDetection, AMixedSampleIsLessCertainThanAUniformOne) {
    const std::string polish = encoded(CodePage::Windows1250, Polish);
    const std::string russian = encoded(CodePage::Windows1251, Russian);
    const CodePageGuess uniform = detectCodePage(polish + polish + polish + polish);
    const CodePageGuess mixed = detectCodePage(polish + russian + polish + russian);
    ASSERT_EQ(uniform.kind, CodePageGuess::Kind::Found);
    EXPECT_EQ(uniform.confidence, 100);
    // Finding no page in the mixture is also a fair answer, so the bound applies only when one is
    // named.
    if (mixed.kind == CodePageGuess::Kind::Found) {
        EXPECT_LT(mixed.confidence, 75) << mixed.detected;
    }
}

TEST(CodePageDetection, AFewLettersAreNoCertainty) {
    // Only one byte here is above ASCII, 0xE9, and it is a letter in several pages: é in
    // windows-1252, й in windows-1251, ι in windows-1253.
    const CodePageGuess word = detectCodePage(encoded(CodePage::Windows1252, "Caf\u00e9"));
    EXPECT_LE(word.confidence, 25) << word.detected; // 0 when nothing was found
}

TEST(CodePageDetection, ReadsATablesNamesAndTexts) {
    EntryTable table;
    const std::string greek = encoded(CodePage::Windows1253, Greek);
    for (int i = 0; i < 3; ++i)
        table.appendBlankEntry();
    table.setEntryText(0, "Plain ASCII that says nothing of the page.");
    table.setMiscName(1, encoded(CodePage::Windows1253, "Φύλακας"));
    table.setEntryText(2, greek);
    const CodePageGuess guess = detectCodePage(table);
    EXPECT_EQ(guess.page, CodePage::Windows1253) << guess.detected;
    // The 22 characters end just after the "c" that follows the language, so the rest of the
    // description may vary.
    EXPECT_EQ(describeGuess(guess).substr(0, 22), "windows-1253 (Greek; c");

    // A large table is sampled over its whole length, not only from its start.
    EntryTable large;
    const std::string polish = encoded(CodePage::Windows1250, Polish);
    // The first 3000 entries are Polish and the last 3000 Greek, so a sample taken from the start
    // alone would look uniform and score too high.
    for (std::uint32_t i = 0; i < 6000; ++i) {
        large.appendBlankEntry();
        large.setEntryText(i, i < 3000 ? polish : greek);
    }
    const CodePageGuess spread = detectCodePage(large);
    // If the Polish half fitted into the sample, reading from the start would reach the Greek half
    // too, and the next check would prove nothing.
    ASSERT_GT(3000 * polish.size(), CodePageSampleBytes); // past the sample's size
    EXPECT_LT(spread.confidence, 90) << spread.detected;

    EntryTable plain;
    plain.appendBlankEntry();
    plain.setEntryText(0, "Hello");
    EXPECT_EQ(detectCodePage(plain).kind, CodePageGuess::Kind::AsciiOnly);
}

} // namespace
} // namespace parley::talktable
