// The tlktool program itself: exit codes, messages and files of every command.
#include "tests/talktable/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace parley::testing {
namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(file("good.tlk"),
                  writtenForm({{6, "Guard", 0, 0, 0}, {7, "", 0, 0, 0}}, {"Halt!\nWho goes?", ""}));
        writeFile(file("odd.tlk"), talkTableBytes({{7, "", 3, 3, 0}, {7, "", 0, 3, 0}}, "bbbaaa!",
                                                  100, std::string_view("TLK V9.9\0\0\0\0", 12)));
        writeFile(file("short.tlk"), "TLK V3.0");
    }

    std::string file(std::string_view name) const { return folder.file(name); }

    // Runs tlktool with the arguments (words for the shell, already quoted where needed),
    // after the shell commands `before` (such as a ulimit) in the same shell.
    Outcome tlktool(const std::string& arguments, const std::string& before = {}) {
        const std::string command = "cd " + folder.path() + " && " + before + TLKTOOL_PATH " " +
                                    arguments + " >" + file("stdout") + " 2>" + file("stderr");
        const int status = std::system(command.c_str());
        Outcome run;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = readFile(file("stdout"));
        run.err = readFile(file("stderr"));
        return run;
    }

    TempFolder folder;
};

TEST_F(CommandLine, ExitCodesOfEveryCommand) {
    struct Case {
        std::string arguments;
        int status;
    };
    const Case cases[] = {
        {"--version", 0},
        {"--help", 0},
        {"", 2},
        {"frobnicate", 2},
        {"info good.tlk", 0},
        {"info short.tlk", 1},
        {"info missing.tlk", 1},
        {"dump good.tlk --encoding latin-7", 2},
        {"dump good.tlk --encoding WINDOWS-1250", 0},
        {"dump good.tlk --encoding cp1250", 0},
        {"check good.tlk odd.tlk", 0},
        {"check --strict good.tlk", 0},
        {"check --strict good.tlk odd.tlk", 1},
        {"check good.tlk short.tlk", 1},
        {"check", 2},
        {"dump good.tlk", 0},
        {"dump short.tlk", 1},
        {"export good.tlk", 2},
        {"export good.tlk --to xml", 2},
        {"export good.tlk --to json", 0},
        {"export good.tlk --to CSV", 0},
        {"export good.tlk --to po --encoding windows-1250", 0},
        {"export short.tlk --to json", 1},
        {"import good.tlk", 2},
        {"import missing.json -o out.tlk", 1},
        {"import good.tlk -o out.tlk", 1},
        {"diff good.tlk good.tlk", 0},
        {"diff good.tlk odd.tlk", 1},
        {"diff good.tlk short.tlk", 2},
        {"diff good.tlk", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome run = tlktool(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        if (c.status == 1 && c.arguments.rfind("check", 0) != 0 &&
            c.arguments.rfind("diff", 0) != 0) {
            EXPECT_EQ(run.err.rfind("tlktool: ", 0), 0u) << run.err;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(file("out.tlk")));
}

TEST_F(CommandLine, EveryCommandHasItsOwnHelp) {
    for (const char* command : {"info", "check", "dump", "export", "import", "diff"}) {
        SCOPED_TRACE(command);
        const Outcome run = tlktool(std::string(command) + " --help");
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find(std::string("Usage: tlktool ") + command), std::string::npos)
            << run.out;
    }
    EXPECT_EQ(tlktool("--version").out, "tlktool 1.1\n");
}

TEST_F(CommandLine, CheckNamesEachRefusedFileWithTheEditorsReason) {
    const Outcome run = tlktool("check good.tlk short.tlk missing.tlk");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "The file short.tlk is not a valid talk table: The file is only 8 bytes long, "
              "shorter than the 20-byte header of a talk table.\n"
              "Cannot open file missing.tlk: No such file or directory\n");
    const Outcome strict = tlktool("check --strict odd.tlk");
    EXPECT_EQ(strict.status, 1);
    EXPECT_NE(strict.out.find("odd.tlk: loads, but not in the written form: the header's "
                              "signature is \"TLK V9.9\""),
              std::string::npos)
        << strict.out;
}

TEST_F(CommandLine, InfoListsWhatASaveWouldWriteDifferently) {
    const Outcome run = tlktool("info odd.tlk");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("entries:       2\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("text bytes:    6\n"), std::string::npos) << run.out;
    for (const char* finding :
         {"signature is \"TLK V9.9\"", "text lies before the text of an earlier entry",
          "1 byte follows the last text"})
        EXPECT_NE(run.out.find(finding), std::string::npos) << finding << "\n" << run.out;
    EXPECT_NE(
        tlktool("info good.tlk").out.find("layout:        as tlktool and Parleybook write it"),
        std::string::npos);
}

TEST_F(CommandLine, ExportAndImportWriteFilesAndRefusalsLeaveTheOutputAlone) {
    ASSERT_EQ(tlktool("export odd.tlk --to json -o odd.json").status, 0);
    ASSERT_EQ(tlktool("import odd.json -o copy.tlk").status, 0);
    // A save of the loaded file, for comparison.
    ASSERT_EQ(tlktool("export odd.tlk --to csv -o odd.csv").status, 0);
    ASSERT_EQ(tlktool("import odd.csv --base odd.tlk -o saved.tlk").status, 0);
    EXPECT_EQ(readFile(file("copy.tlk")), readFile(file("saved.tlk")));

    writeFile(file("keep.tlk"), "old content");
    writeFile(file("bad.csv"), "id,name,text\n0,a,b\n0,c,d\n");
    const Outcome refused = tlktool("import bad.csv -o keep.tlk");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "tlktool: bad.csv: line 3: the id 0 is already on line 2\n");
    EXPECT_EQ(readFile(file("keep.tlk")), "old content");
    const Outcome po = tlktool("import odd.json --from po -o keep.tlk");
    EXPECT_EQ(po.status, 1);
    EXPECT_NE(po.err.find("--base"), std::string::npos);
    EXPECT_EQ(tlktool("import missing.po --base good.tlk -o keep.tlk").err,
              "tlktool: Cannot open file missing.po: No such file or directory\n");
    const Outcome unknown = tlktool("import odd.txt -o keep.tlk");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("--from"), std::string::npos);
    EXPECT_EQ(readFile(file("keep.tlk")), "old content");
    // Only the files named: no temporary file is left behind.
    for (const std::string& name : folder.names())
        EXPECT_NE(name.front(), '.') << name;
}

TEST_F(CommandLine, AnOutputThroughASymbolicLinkReplacesTheFileItLeadsTo) {
    writeFile(file("real.json"), "old");
    std::filesystem::create_symlink("real.json", file("link.json"));
    ASSERT_EQ(tlktool("export good.tlk --to json -o link.json").status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(file("link.json")));
    EXPECT_NE(readFile(file("real.json")).find("\"Guard\""), std::string::npos);
}

TEST_F(CommandLine, AnOutputWithASecondNameIsWrittenInPlaceAndARefusalLeavesIt) {
    writeFile(file("out.json"), "old");
    ASSERT_EQ(::chmod(file("out.json").c_str(), 0640), 0);
    ASSERT_EQ(::link(file("out.json").c_str(), file("other.json").c_str()), 0);
    struct stat before {};
    ASSERT_EQ(::stat(file("out.json").c_str(), &before), 0);

    const Outcome run = tlktool("export good.tlk --to json -o out.json");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string exported = readFile(file("out.json"));
    EXPECT_NE(exported.find("\"Guard\""), std::string::npos) << exported;
    EXPECT_EQ(readFile(file("other.json")), exported);
    struct stat after {};
    ASSERT_EQ(::stat(file("out.json").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(after.st_mode & 07777, 0640u);

    const Outcome refused = tlktool("export short.tlk --to json -o out.json");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(readFile(file("out.json")), exported);
    EXPECT_EQ(readFile(file("other.json")), exported);
    for (const std::string& name : folder.names())
        EXPECT_NE(name.front(), '.') << name;

    const Outcome nowhere = tlktool("export good.tlk --to json -o absent/out.json");
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_EQ(nowhere.err, "tlktool: Cannot open file absent/out.json for writing: No such "
                           "file or directory\n");
}

// Two imports at once into one table with a second name (written in place): each waits for
// the other's lock, and the table is one of the two after every round, never a mix.
TEST_F(CommandLine, TwoImportsAtOnceNeverMixTheirTables) {
    for (const char letter : {'a', 'b'}) {
        std::vector<RecordBytes> records(20000, RecordBytes{7, "", 0, 60, 0});
        writeFile(file(std::string(1, letter) + ".tlk"),
                  writtenForm(records, std::vector<std::string>(20000, std::string(60, letter))));
        const Outcome exported =
            tlktool(std::string("export ") + letter + ".tlk --to json -o " + letter + ".json");
        ASSERT_EQ(exported.status, 0) << exported.err;
    }
    const std::string first = readFile(file("a.tlk"));
    const std::string second = readFile(file("b.tlk"));
    writeFile(file("t.tlk"), "old");
    ASSERT_EQ(::link(file("t.tlk").c_str(), file("u.tlk").c_str()), 0);
    int mixed = 0;
    for (int round = 0; round < 40; ++round) {
        const std::string both = "cd " + folder.path() +
                                 " && (" TLKTOOL_PATH " import a.json -o t.tlk & " TLKTOOL_PATH
                                 " import b.json -o t.tlk & wait) 2>" +
                                 file("stderr");
        ASSERT_EQ(std::system(both.c_str()), 0);
        EXPECT_EQ(readFile(file("stderr")), "") << "round " << round;
        const std::string now = readFile(file("t.tlk"));
        if (now != first && now != second)
            ++mixed;
    }
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(readFile(file("u.tlk")), readFile(file("t.tlk")));
}

TEST_F(CommandLine, DiffPrintsTheChangedTextLines) {
    writeFile(file("changed.tlk"),
              writtenForm({{6, "Guard", 0, 0, 0}, {7, "", 0, 0, 0}}, {"Halt!\nWho is there?", ""}));
    const Outcome run = tlktool("diff good.tlk changed.tlk");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "entry 0: text\n  - Halt!\n  - Who goes?\n  + Halt!\n  + Who is there?\n");
}

TEST_F(CommandLine, AFileSizeLimitFailsTheOutputAndKeepsTheOldFile) {
    // A text of 3000 bytes makes every output longer than the 1 KiB the limit allows.
    writeFile(file("long.tlk"), writtenForm({{6, "", 0, 0, 0}}, {std::string(3000, 'x')}));
    for (const bool secondName : {false, true}) {
        SCOPED_TRACE(secondName ? "written in place" : "replaced");
        writeFile(file("out.json"), "old");
        std::filesystem::remove(file("other-name.json"));
        if (secondName)
            std::filesystem::create_hard_link(file("out.json"), file("other-name.json"));
        const Outcome run = tlktool("export --to json -o out.json long.tlk", "ulimit -f 1 && ");
        EXPECT_EQ(run.status, 1) << "not ended by the signal: " << run.err;
        EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
        EXPECT_EQ(readFile(file("out.json")), "old");
    }
}

} // namespace
} // namespace parley::testing
