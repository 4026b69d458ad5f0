// import --base into another code page than the base's: what the import keeps of the base is
// re-encoded, and what cannot be is refused or, when asked, kept byte for byte.
#include "cli/base_reencoding.h"
#include "tests/talktable/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>

namespace parley::tlktool {
namespace {

using testing::readFile;
using testing::RecordBytes;
using testing::TempFolder;
using testing::writeFile;
using testing::writtenForm;

constexpr CodePage W1250 = CodePage::Windows1250;
constexpr CodePage W1251 = CodePage::Windows1251;
constexpr CodePage W1252 = CodePage::Windows1252;

// "€" is 0x80 in windows-1252 and 0x88 in windows-1251; "é" (0xE9) is in windows-1252 and
// windows-1250 but not in windows-1251, whose 0xE9 is "й".
TEST(BaseReencoding, KeptNamesAndTextsReadTheSameInTheTargetPage) {
    // One entry before and after the call. A part marked as written came from the import and is in
    // the target page already, so converting it again would spoil it. In a refused row the want*
    // fields are not read: the name and text are expected unchanged.
    struct Case {
        const char* what;
        CodePage from, to;
        std::string name, text;
        bool textWritten, nameWritten;
        std::string wantName, wantText; // empty want*: as it was
        bool refused;
    };
    // The pieces "\x80" and "5" are separate literals because a hex escape takes every hex digit
    // that follows: "\x805" would be one escape too large for a char. The zero byte row gives its
    // length, 3, as a string built from a plain literal would end at the zero. In the row of the
    // written text, 0xE9 stays although windows-1251 has no "é": it is already that page's "й".
    const Case cases[] = {
        {"kept text and name re-encoded", W1252, W1251,
         "\x80"
         "5",
         "5 \x80", false, false,
         "\x88"
         "5",
         "5 \x88", false},
        {"a written text is the import's", W1252, W1251, "\x80", "\xE9", true, false, "\x88",
         "\xE9", false},
        {"a written name is the import's", W1252, W1251, "\xE9", "\x80", false, true, "\xE9",
         "\x88", false},
        {"a character the target lacks", W1252, W1251, "", "Caf\xE9", false, false, "", "", true},
        {"in a name too", W1252, W1251, "Caf\xE9", "ok", false, false, "", "", true},
        {"same bytes where both pages agree", W1252, W1250, "Caf\xE9", "Caf\xE9", false, false,
         "Caf\xE9", "Caf\xE9", false},
        {"the same page changes nothing", W1251, W1251, "\xE9", "\xE9", false, false, "\xE9",
         "\xE9", false},
        {"a zero byte stays", W1252, W1251, "", std::string("a\0\x80", 3), false, false, "",
         std::string("a\0\x88", 3), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row runs with and without `keep`, as the switch may change the outcome of refused
        // rows only. Each pass builds its own table, because a successful call changes the one it
        // is given.
        for (const bool keep : {false, true}) {
            EntryTable table;
            table.appendBlankEntry();
            table.setMiscName(0, c.name);
            table.setEntryTextBytes(0, c.text);
            // Read after the name and text are set, so the comparison at the end shows only what
            // the re-encoding did to the flags.
            const std::uint32_t flags = table.entryRecord(0).flags();
            const std::vector<bool> text{c.textWritten}, name{c.nameWritten};
            if (c.refused && !keep) {
                EXPECT_THROW((void)reencodeKeptFromBase(table, c.from, c.to, text, name, keep),
                             Failure);
                // A refusal leaves the whole entry alone, also the part that could have been
                // converted, such as the text "ok" beside the name with "é".
                EXPECT_EQ(table.miscNameText(0), c.name);
                EXPECT_EQ(table.entryTextBytes(0), c.text);
                continue;
            }
            // The result holds the ids of the entries left in the old page's bytes, so it is empty
            // when everything could be converted.
            const std::vector<std::uint32_t> kept =
                reencodeKeptFromBase(table, c.from, c.to, text, name, keep);
            EXPECT_EQ(kept.size(), c.refused ? 1u : 0u);
            EXPECT_EQ(table.miscNameText(0), c.refused ? c.name : c.wantName);
            EXPECT_EQ(table.entryTextBytes(0), c.refused ? c.text : c.wantText);
            EXPECT_EQ(table.entryRecord(0).flags(), flags);
        }
    }
}

TEST(BaseReencoding, TheRefusalListsTheEntriesAndTheNoteCountsThem) {
    EntryTable table;
    for (int i = 0; i < 4; ++i)
        table.appendBlankEntry();
    // Entries 0 and 3 hold letters that windows-1251 lacks, entry 1 can be converted and entry 2
    // stays blank. So the list "0, 3" has a gap, and the first character reported is the U+00E9 of
    // entry 0, not the U+00EF of entry 3.
    table.setEntryText(0, "Caf\xE9");
    table.setEntryText(1, "\x80");
    table.setEntryText(3, "na\xEFve");
    // Caught by hand and not with EXPECT_THROW, because the message itself is compared. The empty
    // lists of written parts mean that the import wrote nothing, so every entry counts as kept
    // from the base.
    try {
        (void)reencodeKeptFromBase(table, W1252, W1251, {}, {}, false);
        ADD_FAILURE() << "not refused";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(),
                     "Entries 0, 3 of the base hold characters of windows-1252 that windows-1251 "
                     "cannot hold (the first is U+00E9): translate them, or --keep-original-bytes "
                     "keeps their bytes as they are");
    }
    EXPECT_EQ(table.entryTextBytes(1), "\x80"); // nothing changed
    // Runs on the same table, which works only because the refusal changed nothing: had entry 1
    // been converted already, its 0x88 would now be read as windows-1252 and come out wrong.
    const std::vector<std::uint32_t> kept = reencodeKeptFromBase(table, W1252, W1251, {}, {}, true);
    EXPECT_EQ(kept, (std::vector<std::uint32_t>{0, 3}));
    EXPECT_EQ(table.entryTextBytes(1), "\x88");
    EXPECT_EQ(keptBytesNote(kept, W1252, W1251),
              "2 entries kept byte for byte from the base (windows-1252 characters that "
              "windows-1251 cannot hold, so they read differently): 0, 3");
}

// `status` is the exit code, or -1 when the program did not end by itself, for example because a
// signal ended it.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class ImportIntoAnotherPage : public ::testing::Test {
protected:
    void SetUp() override {
        // Entry 0 to be translated, 1 with a sign both pages hold at other bytes, 2 with a
        // letter windows-1251 lacks, 3 empty.
        writeFile(file("en.tlk"), writtenForm({{6, "Guard", 0, 0, 0},
                                               {6, "Price \x80", 0, 0, 0},
                                               {7, "", 0, 0, 0},
                                               {7, "", 0, 0, 0}},
                                              {"Halt!", "5 \x80", "Caf\xE9", ""}));
    }

    // The full path, for the test's own reading and writing. The commands use the bare names, as
    // they run inside the folder.
    std::string file(std::string_view name) const { return folder.file(name); }

    // The shell changes into the folder first, so the messages hold the short names the tests
    // compare with. Both streams go to files there and are overwritten by the next run, so a
    // result is read before the function returns.
    Outcome tlktool(const std::string& arguments) {
        const std::string command = "cd " + folder.path() + " && " TLKTOOL_PATH " " + arguments +
                                    " >" + file("stdout") + " 2>" + file("stderr");
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(file("stdout")),
                readFile(file("stderr"))};
    }

    TempFolder folder;
};

TEST_F(ImportIntoAnotherPage, PoKeptTextsAreReencodedOrTheImportRefused) {
    ASSERT_EQ(tlktool("export en.tlk --to po -o en.pot").status, 0);
    std::string po = readFile(file("en.pot"));
    const std::string untranslated = "msgid \"Halt!\"\nmsgstr \"\"";
    // Ends the test if the template looks different: replace() with npos as its position would
    // throw instead of failing with the text at hand.
    ASSERT_NE(po.find(untranslated), std::string::npos) << po;
    po.replace(po.find(untranslated), untranslated.size(),
               "msgid \"Halt!\"\nmsgstr \"\xD0\xA1\xD1\x82\xD0\xBE\xD0\xB9!\""); // "Стой!"
    writeFile(file("ru.po"), po);

    // Only entry 2 stands in the way. Entry 0 has a translation, and the euro sign of entry 1 has
    // a byte in windows-1251.
    const Outcome refused = tlktool("import ru.po --base en.tlk --encoding cp1251 -o ru.tlk");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "tlktool: Entry 2 of the base holds characters of windows-1252 that "
                           "windows-1251 cannot hold (the first is U+00E9): translate it, or "
                           "--keep-original-bytes keeps its bytes as they are\n");
    EXPECT_FALSE(std::filesystem::exists(file("ru.tlk")));

    // The same import with the switch succeeds with exit code 0, and what it kept is told as a
    // note on standard error.
    const Outcome kept =
        tlktool("import ru.po --base en.tlk --encoding cp1251 --keep-original-bytes -o ru.tlk");
    ASSERT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(kept.err, "tlktool: note: 1 entry kept byte for byte from the base (windows-1252 "
                        "characters that windows-1251 cannot hold, so it reads differently): 2\n");
    // Three cases side by side: entry 0 is the translation in windows-1251, entry 1 has 0x80
    // turned into 0x88 in its name and its text, and entry 2 still has the base's 0xE9.
    EXPECT_EQ(
        readFile(file("ru.tlk")),
        writtenForm(
            {{6, "Guard", 0, 0, 0}, {6, "Price \x88", 0, 0, 0}, {7, "", 0, 0, 0}, {7, "", 0, 0, 0}},
            {"\xD1\xF2\xEE\xE9!", "5 \x88", "Caf\xE9", ""}));
    // Into the base's own page nothing is re-encoded.
    ASSERT_EQ(tlktool("import en.pot --base en.tlk -o same.tlk").status, 0);
    EXPECT_EQ(readFile(file("same.tlk")), readFile(file("en.tlk")));
}

TEST_F(ImportIntoAnotherPage, CsvTakesTheBasesPageFromBaseEncoding) {
    // Rows for entries 0 and 2: the rest comes from the base.
    writeFile(file("ru.csv"), "id,name,text\r\n0,Guard,\xD0\xA1\xD1\x82\xD0\xBE\xD0\xB9!\r\n"
                              "2,,\xD0\x9A\xD0\xB0\xD1\x84\xD0\xB5\r\n");
    // The CSV translates entry 2, so its "é" is never converted and the import needs neither a
    // refusal nor a note. Only entry 1 is left to be re-encoded.
    const Outcome run =
        tlktool("import ru.csv --base en.tlk --encoding cp1251 --base-encoding cp1252 -o ru.tlk");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(
        readFile(file("ru.tlk")),
        writtenForm(
            {{6, "Guard", 0, 0, 0}, {6, "Price \x88", 0, 0, 0}, {7, "", 0, 0, 0}, {7, "", 0, 0, 0}},
            {"\xD1\xF2\xEE\xE9!", "5 \x88", "\xCA\xE0\xF4\xE5", ""}));
    // Without --base-encoding the base is taken to be in the import's page, as before.
    ASSERT_EQ(tlktool("import ru.csv --base en.tlk --encoding cp1251 -o as-before.tlk").status, 0);
    // The euro's old byte is still there, which shows that nothing was converted when both pages
    // are taken to be the same.
    EXPECT_NE(readFile(file("as-before.tlk")).find("5 \x80"), std::string::npos);
    // Exit code 2 is for a wrong command line, unlike the 1 of a refused import: an unknown page
    // name here, and below two options that make sense only together with --base.
    EXPECT_EQ(tlktool("import ru.csv --base en.tlk --base-encoding nonsense -o x.tlk").status, 2);
    EXPECT_EQ(tlktool("import ru.csv --base-encoding cp1252 -o x.tlk").status, 2);
    EXPECT_EQ(tlktool("import ru.csv --keep-original-bytes -o x.tlk").status, 2);
}

} // namespace
} // namespace parley::tlktool
