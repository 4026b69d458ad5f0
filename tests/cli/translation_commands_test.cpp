// tlktool's commands for translators: check --original, stats, the code page in info, and
// --encoding auto; the program itself, run as a pipeline runs it.
#include "talktable/code_page.h"
#include "tests/talktable/test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

namespace parley::testing {
namespace {

using talktable::CodePage;

// One finished run of tlktool. The status keeps its -1 unless the shell that ran the tool exited
// normally.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Gives the bytes of `utf8` in `page`, for tables that need a known code page. A text that does
// not encode is reported as a failure of the test, but the test goes on with the bytes it got, so
// look at this failure before any later one.
std::string encoded(CodePage page, std::string_view utf8) {
    const talktable::EncodedText text = talktable::encodeUtf8Exactly(page, utf8);
    EXPECT_EQ(text.status, talktable::EncodedText::Status::Ok) << utf8;
    return text.bytes;
}

// Entries as (misc name, text), in the form a save writes.
std::string table(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<RecordBytes> records;
    std::vector<std::string> texts;
    for (const auto& [name, text] : entries) {
        // The first field follows from the name: 7 for an entry without a misc name, 6 for one
        // with a name. Both vectors grow by one in each round, so the same index in `records` and
        // `texts` belongs to the same entry.
        records.push_back({name.empty() ? 7u : 6u, name, 0, 0, 0});
        texts.push_back(text);
    }
    return writtenForm(records, texts);
}

// Kept as UTF-8 and used in two ways: encoded() turns it into windows-1250 bytes for a table whose
// page can be told, and written as it stands it makes utf8.tlk, which fits no windows page.
const char* const PolishText =
    "Dzień dobry, wędrowcze! Czy szukasz schronienia na noc? Gospoda za mostem jest pełna, "
    "ale możesz spać w stodole. Uważaj na wilki, które krążą po lesie. Źródło wody jest tuż "
    "za młynem; przynieś mi dzban, a dam ci chleb i ser.";
// EveryEncodingTakesAuto looks for the first word of this text in the JSON export, so the two must
// change together.
const char* const RussianText =
    "Добрый день, путник! Ты ищешь ночлег? Трактир за мостом полон, но можешь переночевать "
    "в амбаре. Берегись волков, что бродят в лесу. Колодец сразу за мельницей.";

// Gives each test its own folder with four files in it: googletest builds a new fixture object for
// every test, so a table one test writes is not there for the next. Tests add further tables under
// new names and run the tool on them by bare file name.
class TranslationCommands : public ::testing::Test {
protected:
    // en.tlk is the original that fr.tlk and de.tlk are held against. The order of entries
    // matters, because findings name them by index from 0. Entry 3 is empty in all three tables
    // and must give no finding: an empty text counts as missing only where the original has one.
    void SetUp() override {
        writeFile(file("en.tlk"), table({{"Guard", "Halt, <FullName>!\r\nWho goes there?"},
                                         {"", "Take <CUSTOM0>."},
                                         {"", "Hello"},
                                         {"", ""},
                                         {"Inn", "Caf\xE9"}}));
        // Every kind of finding but length: a lost line break and a misspelt token (errors),
        // a changed name, an untranslated and an empty text (warnings).
        writeFile(file("fr.tlk"), table({{"Garde", "Halte, <FullName> !"},
                                         {"", "Prends <CUSTM0>."},
                                         {"", "Hello"},
                                         {"", ""},
                                         {"Inn", ""}}));
        // Warnings alone.
        writeFile(file("de.tlk"), table({{"Guard", "Halt, <FullName>!\r\nWer da?"},
                                         {"", "Nimm <CUSTOM0>."},
                                         {"", "Hello"},
                                         {"", ""},
                                         {"Inn", "Caf\xE9"}}));
        // Eight bytes, less than the 20-byte header, so the tool must refuse this file before it
        // reads any entry.
        writeFile(file("short.tlk"), "TLK V3.0");
    }

    std::string file(std::string_view name) const { return folder.file(name); }

    // Runs the tool inside the folder, so arguments and expected messages hold plain file names
    // instead of a path that changes from run to run. TLKTOOL_PATH must be a string literal, since
    // it is joined to its neighbours, and a relative path in it would be looked up from the
    // folder. The shell splits `arguments`, so a name with a space needs quotes.
    Outcome tlktool(const std::string& arguments) {
        const std::string command = "cd " + folder.path() + " && " TLKTOOL_PATH " " + arguments +
                                    " >" + file("stdout") + " 2>" + file("stderr");
        const int status = std::system(command.c_str());
        Outcome run;
        // WEXITSTATUS means something only when WIFEXITED holds. The status is that of the whole
        // shell line, so a failed `cd` shows up here as a nonzero status too.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Read at once into the Outcome, because the next run overwrites both files.
        run.out = readFile(file("stdout"));
        run.err = readFile(file("stderr"));
        return run;
    }

    TempFolder folder;
};

// The exit status has three values: 0 when no finding is an error, 1 for an error finding or a
// table that cannot be read, and 2 for a command line the tool does not accept.
TEST_F(TranslationCommands, CheckExitsByWhatItFound) {
    struct Case {
        std::string arguments;
        int status;
    };
    // de.tlk has nothing but untranslated warnings, so it passes until --error-on raises that
    // kind. Raising empty and misc-name changes nothing, as it has neither. A limit alone adds
    // warnings: its first text has 26 bytes, over --max-bytes 8, and the status turns to 1 only
    // with --error-on bytes.
    const Case cases[] = {
        {"check --original en.tlk fr.tlk", 1},
        {"check --original en.tlk de.tlk", 0},
        {"check --original en.tlk de.tlk --error-on untranslated", 1},
        {"check --original en.tlk de.tlk --error-on empty,misc-name", 0},
        {"check --original en.tlk de.tlk --error-on ratio --max-ratio 0.5", 1},
        {"check --original en.tlk de.tlk --max-bytes 8", 0},
        {"check --original en.tlk de.tlk --max-bytes 8 --error-on bytes", 1},
        {"check --original en.tlk de.tlk short.tlk", 1},
        {"check --original missing.tlk de.tlk", 1},
        {"check --original en.tlk de.tlk --error-on nonsense", 2},
        {"check --original en.tlk de.tlk --max-ratio 0", 2},
        {"check --original en.tlk de.tlk --max-bytes lots", 2},
        {"check --original en.tlk de.tlk --format xml", 2},
        {"check --original en.tlk de.tlk --original-encoding latin-1", 2},
        {"check --original en.tlk", 2},
        // Without --original, check is what it was: these options belong to --original.
        {"check fr.tlk", 0},
        {"check fr.tlk --max-ratio 2", 2},
        {"check fr.tlk --error-on empty", 2},
        {"check fr.tlk --encoding cp1250", 2},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide the rest; the message carries the
    // arguments to tell which row it was.
    for (const Case& c : cases) {
        const Outcome run = tlktool(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.out << run.err;
    }
    EXPECT_EQ(tlktool("check fr.tlk").out, "");
    const Outcome help = tlktool("stats --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: tlktool stats"), std::string::npos) << help.out;
}

// Findings come in the order of the files on the command line, then by entry. The refused
// short.tlk gives one error without an entry number and does not keep de.tlk, named after it, from
// being checked.
TEST_F(TranslationCommands, CheckWritesOneLinePerFinding) {
    const Outcome run = tlktool("check --original en.tlk fr.tlk short.tlk de.tlk");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "fr.tlk:0: error: 0 line breaks where the original has 1\n"
              "fr.tlk:0: warning: the misc name \"Garde\" is not the original's \"Guard\"\n"
              "fr.tlk:1: error: placeholders differ from the original's: missing <CUSTOM0>; not "
              "in the original <CUSTM0>\n"
              "fr.tlk:2: warning: untranslated: the text is the original's\n"
              "fr.tlk:4: warning: empty: the original has a text\n"
              "short.tlk: error: The file short.tlk is not a valid talk table: The file is only "
              "8 bytes long, shorter than the 20-byte header of a talk table.\n"
              "de.tlk:2: warning: untranslated: the text is the original's\n"
              "de.tlk:4: warning: untranslated: the text is the original's\n");
    // Two errors in fr.tlk and the refused file make 3; three warnings in fr.tlk and two in de.tlk
    // make 5. The totals go to stderr, which leaves stdout to the findings.
    EXPECT_EQ(run.err, "3 errors, 5 warnings\n");

    const Outcome limits =
        tlktool("check --original en.tlk de.tlk --max-ratio 0.5 --max-bytes 20 --error-on "
                "untranslated");
    // Entry 0 has 26 characters against 34, CR and LF counted one each, and 26 / 34 = 0.76.
    // Entries 2 and 4 equal the original, a ratio of 1, yet get no length finding beside the
    // untranslated one. Only the kind named in --error-on becomes an error.
    EXPECT_EQ(limits.out,
              "de.tlk:0: warning: 26 characters, 0.76 times the original's 34 (more than 0.5)\n"
              "de.tlk:0: warning: 26 bytes, more than 20\n"
              "de.tlk:1: warning: 15 characters, 1 times the original's 15 (more than 0.5)\n"
              "de.tlk:2: error: untranslated: the text is the original's\n"
              "de.tlk:4: error: untranslated: the text is the original's\n");
}

TEST_F(TranslationCommands, CheckComparesCharactersAcrossCodePages) {
    // 0xE9 is "é" in windows-1250 as in windows-1252, but "й" in windows-1251.
    writeFile(file("one.tlk"), table({{"Inn", "Caf\xE9"}}));
    writeFile(file("pl.tlk"), table({{"Inn", "Caf\xE9"}}));
    // --encoding is for the checked table and --original-encoding for the original. Both pages
    // read the last byte as "é", so the texts count as the same.
    EXPECT_EQ(tlktool("check --original one.tlk pl.tlk --encoding cp1250 --original-encoding "
                      "cp1252")
                  .out,
              "pl.tlk:0: warning: untranslated: the text is the original's\n");
    // The bytes are still equal, but now read as "Cafй" against "Café". Comparing bytes instead of
    // characters would wrongly report this entry as untranslated.
    EXPECT_EQ(tlktool("check --original one.tlk pl.tlk --encoding cp1251 --original-encoding "
                      "cp1252")
                  .out,
              "");
}

// In a GitHub workflow command a comma separates properties and a percent sign begins an escape.
// The comma in the file name must therefore come out as %2C and the percent sign in the message as
// %25, or the annotation would be cut or misread.
TEST_F(TranslationCommands, GithubAnnotationsEscapeWhatTheirSyntaxReserves) {
    writeFile(file("a,b.tlk"), table({{"100%", "Hi"}}));
    writeFile(file("orig.tlk"), table({{"Guard", "Hello"}}));
    const Outcome run = tlktool("check --original orig.tlk a,b.tlk --format github");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "::warning file=a%2Cb.tlk,title=entry 0 (misc-name)::the misc name "
                       "\"100%25\" is not the original's \"Guard\"\n");
    // An added line break is an error just as a lost one is, and a lone line feed counts as one,
    // like the CR LF pair in en.tlk.
    writeFile(file("broken.tlk"), table({{"Guard", "Hello\nthere"}}));
    EXPECT_EQ(tlktool("check --original orig.tlk broken.tlk --format github").out,
              "::error file=broken.tlk,title=entry 0 (line-breaks)::1 line break where the "
              "original has 0\n");
}

TEST_F(TranslationCommands, CheckJsonHoldsEveryFindingWithItsTokens) {
    const Outcome run = tlktool("check --original en.tlk fr.tlk short.tlk --format json");
    EXPECT_EQ(run.status, 1);
    const nlohmann::json report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["original"], "en.tlk");
    EXPECT_EQ(report["errors"], 3);
    EXPECT_EQ(report["warnings"], 3);
    // ASSERT, because the const json is indexed by position below, and an index past the end of
    // its array is undefined behaviour.
    ASSERT_EQ(report["files"].size(), 2u);
    const nlohmann::json& fr = report["files"][0];
    EXPECT_EQ(fr["file"], "fr.tlk");
    EXPECT_EQ(fr["encoding"], "windows-1252");
    EXPECT_EQ(fr["refused"], false);
    ASSERT_EQ(fr["findings"].size(), 5u);
    // Index 2 is the finding of entry 1, since entry 0 comes first with two: the line break and
    // the misc name.
    const nlohmann::json& tokens = fr["findings"][2];
    EXPECT_EQ(tokens["entry"], 1);
    EXPECT_EQ(tokens["level"], "error");
    EXPECT_EQ(tokens["kind"], "placeholders");
    EXPECT_EQ(tokens["missing"], nlohmann::json::array({"<CUSTOM0>"}));
    EXPECT_EQ(tokens["extra"], nlohmann::json::array({"<CUSTM0>"}));
    const nlohmann::json& refused = report["files"][1];
    // A refused file keeps its place in the list, with null for what could not be learned from it:
    // its code page and the entry of its finding.
    EXPECT_EQ(refused["refused"], true);
    EXPECT_TRUE(refused["encoding"].is_null());
    EXPECT_TRUE(refused["findings"][0]["entry"].is_null());
}

// The sixth entry holds a token the original lacks, yet no placeholder finding may come of it:
// entries past the original's end are left out. The other texts are clean matches in tokens and
// line breaks, so the entry count is the only line.
TEST_F(TranslationCommands, CheckNamesADifferentEntryCountOnce) {
    writeFile(file("longer.tlk"), table({{"Guard", "Halt, <FullName>!\r\nWer da?"},
                                         {"", "Nimm <CUSTOM0>."},
                                         {"", "Hallo"},
                                         {"", ""},
                                         {"Inn", "Caf\xE9!"},
                                         {"", "<Extra>"}}));
    Outcome run = tlktool("check --original en.tlk longer.tlk");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "longer.tlk: warning: 6 entries where the original has 5 (those past its "
                       "end are not checked)\n");
    EXPECT_EQ(tlktool("check --original en.tlk longer.tlk --error-on entries").status, 1);
}

// The shares are of the original's 4 texts, its empty entry 3 left out: fr.tlk translates entries
// 0 and 1, repeats 2 and empties 4. Words are split at white space, so "Halte, <FullName> !" is 3
// of the 6. Missing texts do not change the exit status.
TEST_F(TranslationCommands, StatsCountsAndSharesOfTheOriginalsTexts) {
    const Outcome run = tlktool("stats --original en.tlk fr.tlk");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "fr.tlk (windows-1252)\n"
                       "  entries:             5\n"
                       "  texts:               3\n"
                       "  words:               6\n"
                       "  characters:          40\n"
                       "  original's texts:    4\n"
                       "  translated:          2 (50.0%)\n"
                       "  untranslated:        1 (25.0%)\n"
                       "  empty:               1 (25.0%)\n"
                       "  not in the original: 0\n");
    const Outcome alone = tlktool("stats en.tlk short.tlk");
    // The unreadable file sets the status to 1 and is named on stderr, while the counts of en.tlk
    // are still printed.
    EXPECT_EQ(alone.status, 1);
    EXPECT_EQ(alone.out, "en.tlk (windows-1252)\n"
                         "  entries:             5\n"
                         "  texts:               4\n"
                         "  words:               9\n"
                         "  characters:          58\n");
    EXPECT_NE(alone.err.find("short.tlk"), std::string::npos);

    // A translation shorter than the original lacks the rest: empty; one longer has entries
    // past it.
    writeFile(file("part.tlk"), table({{"", "Halte !\nQui va l\xE0 ? <FullName>"}}));
    writeFile(file("more.tlk"),
              table({{"", "a"}, {"", "b"}, {"", "c"}, {"", ""}, {"", "e"}, {"", "f"}}));
    const nlohmann::json json = nlohmann::json::parse(
        tlktool("stats --original en.tlk part.tlk more.tlk --format json").out);
    EXPECT_EQ(json["original"], "en.tlk");
    EXPECT_EQ(json["originalEncoding"], "windows-1252");
    ASSERT_EQ(json["files"].size(), 2u);
    const nlohmann::json& part = json["files"][0];
    EXPECT_EQ(part["entries"], 1);
    EXPECT_EQ(part["words"], 7); // "!" and "?" stand alone
    EXPECT_EQ(part["originalTexts"], 4);
    EXPECT_EQ(part["translated"], 1);
    // The original has texts at 0, 1, 2 and 4. part.tlk ends after entry 0, so the other three
    // count as empty: 3 of 4 is 75%.
    EXPECT_EQ(part["empty"], 3);
    EXPECT_EQ(part["emptyPercent"], 75.0);
    const nlohmann::json& more = json["files"][1];
    EXPECT_EQ(more["translated"], 4);
    EXPECT_EQ(more["translatedPercent"], 100.0);
    // Entry 5 lies past the original's five, so it is counted here and not among the translated,
    // which would otherwise exceed 100%.
    EXPECT_EQ(more["notInOriginal"], 1);
}

TEST_F(TranslationCommands, InfoNamesTheLikelyCodePage) {
    writeFile(file("pl.tlk"), table({{"", encoded(CodePage::Windows1250, PolishText)}}));
    writeFile(file("utf8.tlk"), table({{"", PolishText}}));
    // The search stops before the confidence figure, so a change in how it is worked out does not
    // break the test.
    EXPECT_NE(tlktool("info pl.tlk")
                  .out.find("code page:     windows-1250 (Central European; confidence "),
              std::string::npos);
    EXPECT_NE(tlktool("info short.tlk").err.find("short.tlk"), std::string::npos);
    EXPECT_NE(tlktool("info utf8.tlk")
                  .out.find("code page:     none of windows-1250 .. windows-1258 (the texts look "
                            "like UTF-8)"),
              std::string::npos);
}

TEST_F(TranslationCommands, EveryEncodingTakesAuto) {
    const std::string russian = encoded(CodePage::Windows1251, RussianText);
    writeFile(file("ru.tlk"), table({{"", russian}}));
    writeFile(file("utf8.tlk"), table({{"", PolishText}}));
    // Plain ASCII reads the same in all the windows pages, so it says nothing about which one is
    // meant; auto must still accept such a table.
    writeFile(file("ascii.tlk"), table({{"", "Hello"}}));

    EXPECT_EQ(tlktool("dump ru.tlk --encoding auto").out,
              tlktool("dump ru.tlk --encoding windows-1251").out);
    // Written in capitals to show that the case of the value does not matter.
    const Outcome json = tlktool("export ru.tlk --to json --encoding AUTO");
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"encoding\": \"windows-1251\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("Добрый"), std::string::npos);
    EXPECT_EQ(tlktool("diff ru.tlk ascii.tlk --encoding auto").status, 1);
    EXPECT_EQ(tlktool("dump ascii.tlk --encoding auto").status, 0);
    // ASSERT, because the imports below read the ru.csv this writes. It lands in the test's
    // folder, since the tool runs there.
    ASSERT_EQ(tlktool("export ru.tlk --to csv --encoding auto -o ru.csv").status, 0);
    EXPECT_EQ(tlktool("import ru.csv --base ru.tlk --encoding auto -o back.tlk").status, 0);
    // Export and import must bring back the table byte for byte, which also shows that both
    // settled on the same code page.
    EXPECT_EQ(readFile(file("back.tlk")), readFile(file("ru.tlk")));

    const Outcome check =
        tlktool("check --original ascii.tlk ru.tlk --encoding auto --format json");
    EXPECT_EQ(nlohmann::json::parse(check.out)["files"][0]["encoding"], "windows-1251");
    const Outcome stats = tlktool("stats ru.tlk --encoding auto");
    // rfind with position 0 matches at the very start or not at all, so this checks the first line
    // and leaves the counts open.
    EXPECT_EQ(stats.out.rfind("ru.tlk (windows-1251)\n", 0), 0u) << stats.out;

    // Texts no windows page reads: a clear refusal, not a guess.
    const Outcome refused = tlktool("dump utf8.tlk --encoding auto");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "tlktool: cannot tell the code page of the texts of utf8.tlk: none of windows-1250 "
              ".. windows-1258 (the texts look like UTF-8); say --encoding windows-125x\n");
    // The message must name the option that sets the original's page; advice to set --encoding
    // would change the wrong table.
    const Outcome original = tlktool("check --original utf8.tlk ru.tlk --original-encoding auto");
    EXPECT_EQ(original.status, 1);
    EXPECT_NE(original.err.find("say --original-encoding windows-125x"), std::string::npos)
        << original.err;
    // A CSV file alone has no table whose bytes could show the page, so auto without --base must
    // be refused.
    EXPECT_EQ(tlktool("import ru.csv --encoding auto -o new.tlk").err,
              "tlktool: --encoding auto needs a table to look at: give --base\n");
}

} // namespace
} // namespace parley::testing
