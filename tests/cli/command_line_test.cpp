// The tlktool program itself: exit codes, messages and files of every command.
#include "tests/cli/program_run.h"
#include "tests/talktable/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace parley::testing {
namespace {

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(file("good.tlk"),
                  writtenForm({{6, "Guard", 0, 0, 0}, {7, "", 0, 0, 0}}, {"Halt!\nWho goes?", ""}));
        // Odd in three ways: another signature, the text of entry 0 ("aaa" at 3) placed behind
        // that of entry 1 ("bbb" at 0), and a "!" that belongs to no entry. The text data offset
        // is the regular one, 20 + 40 x 2 = 100.
        writeFile(file("odd.tlk"), talkTableBytes({{7, "", 3, 3, 0}, {7, "", 0, 3, 0}}, "bbbaaa!",
                                                  100, std::string_view("TLK V9.9\0\0\0\0", 12)));
        // Only 8 bytes with the right signature, so it is the missing rest of the 20-byte header
        // that makes a load fail.
        writeFile(file("short.tlk"), "TLK V3.0");
    }

    std::string file(std::string_view name) const { return folder.file(name); }

    // Runs tlktool with the arguments (words for the shell, already quoted where needed),
    // after the shell commands `before` (such as a ulimit) in the same shell.
    Outcome tlktool(const std::string& arguments, const std::string& before = {}) {
        return runProgram(folder, TLKTOOL_PATH, arguments, before);
    }

    // The largest resident size, in KiB, of the shell that runs `command` in the folder and of
    // the programs it waited for (the kernel folds those into the figure).
    long peakKilobytes(const std::string& command) {
        const std::string line = "cd " + folder.path() + " && " + command;
        // A fork with wait4 and not std::system, because wait4 reports the usage of this one
        // child. The total over all finished children keeps the largest peak so far, so an earlier
        // big run would hide what this one needed.
        const pid_t child = ::fork();
        // _exit and not exit, should the exec fail: the child is a copy of the test program and
        // must not run its exit handlers or write out its buffered output a second time.
        if (child == 0) {
            ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        struct rusage usage {};
        // Any failure gives -1, which callers have to rule out before they compare. The test for a
        // failed fork comes first: wait4 with -1 would wait for any child at all.
        if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            return -1;
        // Linux gives this figure in KiB, the unit the callers' limits are written in.
        return usage.ru_maxrss;
    }

    TempFolder folder;
};

TEST_F(CommandLine, ExitCodesOfEveryCommand) {
    struct Case {
        std::string arguments;
        int status;
    };
    // In general 0 is success, 1 a file that is refused or a difference found, and 2 a wrong
    // command line. diff has to keep 1 for "the tables differ", so a table it cannot read gives 2.
    // check accepts odd.tlk, because it loads, until --strict asks for the written form as well.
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
        // check and diff are left out because their 1 can be a result, which they print on
        // standard output. For the other commands 1 is a failure and has to be explained on
        // standard error.
        if (c.status == 1 && c.arguments.rfind("check", 0) != 0 &&
            c.arguments.rfind("diff", 0) != 0) {
            EXPECT_EQ(run.err.rfind("tlktool: ", 0), 0u) << run.err;
        }
    }
    // Several rows name out.tlk as their output and none of them succeeds, so not even an empty
    // file may be left.
    EXPECT_FALSE(std::filesystem::exists(file("out.tlk")));
}

TEST_F(CommandLine, EveryCommandHasItsOwnHelp) {
    for (const char* command : {"info", "check", "dump", "export", "import", "diff"}) {
        SCOPED_TRACE(command);
        const Outcome run = tlktool(std::string(command) + " --help");
        EXPECT_EQ(run.status, 0);
        // Looks for the command's own name in the usage line, so the general help printed for
        // every command would not pass.
        EXPECT_NE(run.out.find(std::string("Usage: tlktool ") + command), std::string::npos)
            << run.out;
    }
    EXPECT_EQ(tlktool("--version").out, "tlktool 1.1\n");
}

TEST_F(CommandLine, CheckNamesEachRefusedFileWithTheEditorsReason) {
    // A refused file does not stop the run: missing.tlk comes after short.tlk and is still
    // reported. The valid file gets no line.
    const Outcome run = tlktool("check good.tlk short.tlk missing.tlk");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "The file short.tlk is not a valid talk table: The file is only 8 bytes long, "
              "shorter than the 20-byte header of a talk table.\n"
              "Cannot open file missing.tlk: No such file or directory\n");
    // Without --strict this file would pass. The line therefore says first that it loads, and then
    // what is different.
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
    // Two texts of 3 bytes. The "!" behind them belongs to no entry, so it is not counted here but
    // reported as the byte that follows the last text.
    EXPECT_NE(run.out.find("text bytes:    6\n"), std::string::npos) << run.out;
    for (const char* finding :
         {"signature is \"TLK V9.9\"", "text lies before the text of an earlier entry",
          "1 byte follows the last text"})
        EXPECT_NE(run.out.find(finding), std::string::npos) << finding << "\n" << run.out;
    EXPECT_NE(
        tlktool("info good.tlk").out.find("layout:        as tlktool and Parleybook write it"),
        std::string::npos);
}

// info and check read a file once, without loading it, and refuse it exactly as a load does.
TEST_F(CommandLine, InfoAndCheckRefuseABrokenFileWithTheLoadsReason) {
    // Longer than the other texts by far, so that the cut at 200000 bytes falls inside the text of
    // entry 1 and well past the start of the file.
    const std::string longText(300000, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // Bytes 12 to 15 hold the entry count, lowest byte first, so F0 FF FF FF claims 4294967280
    // entries. A count of 3 needs 20 + 3 x 40 = 140 bytes where the file has 60. In cut.tlk entry
    // 1 would end at 100 + 5 + 10 = 115 in a file of 107 bytes, and with the records swapped the
    // blame moves to entry 0. In sum.tlk the two lengths add up to 2 x 4294967295, which 32 bits
    // cannot hold.
    const Case cases[] = {
        {"empty.tlk", "",
         "The file is only 0 bytes long, shorter than the 20-byte header of a talk table."},
        {"count.tlk", talkTableBytes({}, "", 20).replace(12, 4, "\xf0\xff\xff\xff"),
         "The file says it holds 4294967280 entries; a talk table holds at most 120000."},
        {"records.tlk", talkTableBytes({{}}, "", 140).replace(12, 4, std::string("\3\0\0\0", 4)),
         "The file ends inside its entry records: 3 records need 140 bytes, the file has 60."},
        {"cut.tlk", talkTableBytes({{7, "", 0, 5, 0}, {7, "", 5, 10, 0}}, "abcdefg", 100),
         "The text of entry 1 lies past the end of the file."},
        {"cut-reordered.tlk", talkTableBytes({{7, "", 5, 10, 0}, {7, "", 0, 5, 0}}, "abcdefg", 100),
         "The text of entry 0 lies past the end of the file."},
        {"far.tlk", talkTableBytes({{7, "", 0, 5, 0}, {7, "", 4000000000U, 10, 0}}, "abcde", 100),
         "The text of entry 1 lies past the end of the file."},
        {"sum.tlk",
         talkTableBytes({{7, "", 0, 0xFFFFFFFFU, 0}, {7, "", 0, 0xFFFFFFFFU, 0}}, "abc", 100),
         "The texts of the file add up to 8589934590 bytes, more than a talk table can address."},
        {"long-cut.tlk",
         writtenForm({{7, "", 0, 0, 0}, {7, "", 0, 0, 0}}, {"plain", longText}).substr(0, 200000),
         "The text of entry 1 lies past the end of the file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(file(c.name), c.bytes);
        // One sentence for both commands. info puts it on standard error behind the program's
        // name, check prints it on standard output as its result.
        const std::string refusal =
            "The file " + std::string(c.name) + " is not a valid talk table: " + c.reason;
        const Outcome info = tlktool(std::string("info ") + c.name);
        EXPECT_EQ(info.status, 1);
        EXPECT_EQ(info.out, "");
        EXPECT_EQ(info.err, "tlktool: " + refusal + "\n");
        // With --strict too the refusal is the only line: a file that cannot be loaded has no
        // layout to compare.
        const Outcome check = tlktool(std::string("check --strict ") + c.name);
        EXPECT_EQ(check.status, 1);
        EXPECT_EQ(check.out, refusal + "\n");
    }
}

TEST_F(CommandLine, InfoOfAFileWithTextsInItsRecordsSaysAllOfIt) {
    // The text data offset of 20 makes the texts start where the records do: entry 0 covers bytes
    // 20 to 49 and entry 1 bytes 50 to 54. The file is still valid, as both lie inside its 105
    // bytes.
    writeFile(file("in-records.tlk"),
              talkTableBytes({{7, "", 0, 30, 0}, {7, "", 30, 5, 0}}, "hello", 20));
    const Outcome run = tlktool("info in-records.tlk");
    EXPECT_EQ(run.status, 0) << run.err;
    // The whole output is compared, so a new or reworded line has to be entered here. The 5 bytes
    // it reports after the last text are those from 100 to 105, behind the records, although the
    // last text ends at 55.
    EXPECT_EQ(run.out, "file:          in-records.tlk\n"
                       "file size:     105 bytes\n"
                       "entries:       2\n"
                       "text bytes:    35\n"
                       "named entries: 0\n"
                       "empty texts:   0\n"
                       "texts with a zero byte: 2\n"
                       "largest text:  entry 0, 30 bytes\n"
                       "layout:        not as tlktool and Parleybook write it (a save rewrites "
                       "it):\n"
                       "  - the text data offset is 20, not 20 + 40 x 2 = 100\n"
                       "  - 5 bytes follow the last text\n"
                       "code page:     ASCII only (any code page reads the texts alike)\n");
}

// The texts pass through a small window: a 64 MiB text needs no room of its size.
TEST_F(CommandLine, InfoOfAHugeTextNeedsNoRoomForIt) {
    constexpr std::uint32_t Size = 64u << 20;
    // The record promises 64 MiB while the file ends right after it, at 20 + 40 = 60 bytes. The
    // next step stretches the file to the promised size without writing the text.
    writeFile(file("huge.tlk"), talkTableBytes({{7, "", 0, Size, 0}}, "", 60));
    std::filesystem::resize_file(file("huge.tlk"), 60 + std::uintmax_t{Size}); // zeros, sparse
    const Outcome run = tlktool("info huge.tlk");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("largest text:  entry 0, 67108864 bytes\n"), std::string::npos)
        << run.out;
    // The stretched part reads as zeros, so the one text counts as a text with a zero byte.
    EXPECT_NE(run.out.find("texts with a zero byte: 1\n"), std::string::npos) << run.out;
#if defined(__SANITIZE_ADDRESS__)
    // The shell that runs the command expands the variable, so options already set stay in force
    // and this one is added behind them.
    const std::string measured = "ASAN_OPTIONS=\"${ASAN_OPTIONS}:quarantine_size_mb=0\" ";
#else
    const std::string measured;
#endif
    // The same command on a tiny table gives the size of the program itself, so the limit below
    // does not depend on the machine or the build.
    const long small = peakKilobytes(measured + TLKTOOL_PATH " info good.tlk >/dev/null");
    const long huge = peakKilobytes(measured + TLKTOOL_PATH " info huge.tlk >/dev/null");
    // Both results are checked before the comparison: a failed run gives -1, and a huge of -1
    // would pass as very small.
    ASSERT_GT(small, 0);
    ASSERT_GT(huge, 0);
    // 8 MiB leaves room for chance differences, yet is far below the 64 MiB that holding the text
    // would cost.
    EXPECT_LT(huge, small + 8 * 1024) << "KiB";
}

TEST_F(CommandLine, ExportAndImportWriteFilesAndRefusalsLeaveTheOutputAlone) {
    // The same content takes two ways: through JSON alone, and through CSV laid over the old
    // table. Both have to end in the same bytes, so the JSON must carry everything that a save of
    // odd.tlk keeps.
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
    EXPECT_EQ(refused.err,
              "tlktool: bad.csv: line 3, column 1 (id): the id 0 is already on line 2\n");
    EXPECT_EQ(readFile(file("keep.tlk")), "old content");
    // A PO import needs a base table, and the message says which option is missing. The input is a
    // JSON file, but the text looked for is about --base, not about its content.
    const Outcome po = tlktool("import odd.json --from po -o keep.tlk");
    EXPECT_EQ(po.status, 1);
    EXPECT_NE(po.err.find("--base"), std::string::npos);
    EXPECT_EQ(tlktool("import missing.po --base good.tlk -o keep.tlk").err,
              "tlktool: Cannot open file missing.po: No such file or directory\n");
    // The ending .txt names no format, so the message points to --from. odd.txt does not exist
    // either, and the format is what gets reported.
    const Outcome unknown = tlktool("import odd.txt -o keep.tlk");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("--from"), std::string::npos);
    // Four imports have failed by now, each for another reason and each with this file as its
    // output.
    EXPECT_EQ(readFile(file("keep.tlk")), "old content");
    // Only the files named: no temporary file is left behind.
    for (const std::string& name : folder.names())
        EXPECT_NE(name.front(), '.') << name;
}

TEST_F(CommandLine, AnOutputThroughASymbolicLinkReplacesTheFileItLeadsTo) {
    writeFile(file("real.json"), "old");
    // The link holds the bare name, which is resolved from the folder the link is in and not from
    // where the program runs.
    std::filesystem::create_symlink("real.json", file("link.json"));
    ASSERT_EQ(tlktool("export good.tlk --to json -o link.json").status, 0);
    // Moving a new file onto the name link.json would have replaced the link itself and left
    // real.json with "old".
    EXPECT_TRUE(std::filesystem::is_symlink(file("link.json")));
    EXPECT_NE(readFile(file("real.json")).find("\"Guard\""), std::string::npos);
}

TEST_F(CommandLine, AnOutputWithASecondNameIsWrittenInPlaceAndARefusalLeavesIt) {
    writeFile(file("out.json"), "old");
    // Set explicitly, because the mode a new file gets depends on the umask. It has to be the same
    // after the export.
    ASSERT_EQ(::chmod(file("out.json").c_str(), 0640), 0);
    // A file with two names must be written in place: moving a new file onto one of them would
    // leave the other with the old content.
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
    // The same inode, still two links and the same permissions show that the file was written and
    // not replaced. The mask 07777 drops the bits that tell the file type.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(after.st_mode & 07777, 0640u);

    // The input cannot be loaded, so the output must not have been emptied by then. In place there
    // is no second copy to fall back on.
    const Outcome refused = tlktool("export short.tlk --to json -o out.json");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(readFile(file("out.json")), exported);
    EXPECT_EQ(readFile(file("other.json")), exported);
    // A temporary file beside the output would show up here as a name that begins with a dot.
    for (const std::string& name : folder.names())
        EXPECT_NE(name.front(), '.') << name;

    // The folder is not created on the way, and the message repeats the path as it was typed.
    const Outcome nowhere = tlktool("export good.tlk --to json -o absent/out.json");
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_EQ(nowhere.err, "tlktool: Cannot open file absent/out.json for writing: No such "
                           "file or directory\n");
}

// Two imports at once into one table with a second name (written in place): each waits for
// the other's lock, and the table is one of the two after every round, never a mix.
TEST_F(CommandLine, TwoImportsAtOnceNeverMixTheirTables) {
    // Each table is 20 + 20000 x 40 + 20000 x 60 bytes, about 2 MB of one letter's texts. That
    // gives two writers time to overlap, and any mixture differs from both originals.
    for (const char letter : {'a', 'b'}) {
        std::vector<RecordBytes> records(20000, RecordBytes{7, "", 0, 60, 0});
        writeFile(file(std::string(1, letter) + ".tlk"),
                  writtenForm(records, std::vector<std::string>(20000, std::string(60, letter))));
        const Outcome exported =
            tlktool(std::string("export ") + letter + ".tlk --to json -o " + letter + ".json");
        ASSERT_EQ(exported.status, 0) << exported.err;
    }
    // The originals serve as the expected results, so the test also relies on JSON bringing back
    // every byte of a table in the written form.
    const std::string first = readFile(file("a.tlk"));
    const std::string second = readFile(file("b.tlk"));
    writeFile(file("t.tlk"), "old");
    // The second name forces the program to write in place. Were the file replaced in one step,
    // there would be nothing to mix.
    ASSERT_EQ(::link(file("t.tlk").c_str(), file("u.tlk").c_str()), 0);
    int mixed = 0;
    for (int round = 0; round < 40; ++round) {
        // The parentheses make one redirection catch the messages of both imports. Each & starts
        // an import without waiting for it, and wait then holds the shell until both are done.
        const std::string both = "cd " + folder.path() +
                                 " && (" TLKTOOL_PATH " import a.json -o t.tlk & " TLKTOOL_PATH
                                 " import b.json -o t.tlk & wait) 2>" +
                                 file("stderr");
        // A plain wait gives 0 whatever the imports returned, so this covers only the shell. A
        // failed import shows in the empty-output check that follows.
        ASSERT_EQ(std::system(both.c_str()), 0);
        EXPECT_EQ(readFile(file("stderr")), "") << "round " << round;
        const std::string now = readFile(file("t.tlk"));
        // Counted over the rounds instead of failing at once, so the final message tells how often
        // it happened. One clean round would prove little, as the overlap is a matter of luck.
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
    // A changed text is printed whole on both sides: "Halt!" is the same in both tables and still
    // appears with a minus and with a plus.
    EXPECT_EQ(run.out, "entry 0: text\n  - Halt!\n  - Who goes?\n  + Halt!\n  + Who is there?\n");
}

TEST_F(CommandLine, AFileSizeLimitFailsTheOutputAndKeepsTheOldFile) {
    // A text of 3000 bytes makes every output longer than the 1 KiB the limit allows.
    writeFile(file("long.tlk"), writtenForm({{6, "", 0, 0, 0}}, {std::string(3000, 'x')}));
    for (const bool secondName : {false, true}) {
        SCOPED_TRACE(secondName ? "written in place" : "replaced");
        // Each round starts from a file with "old" in it and no second name. In the first round
        // there is no other name to remove, which is no error.
        writeFile(file("out.json"), "old");
        std::filesystem::remove(file("other-name.json"));
        if (secondName)
            std::filesystem::create_hard_link(file("out.json"), file("other-name.json"));
        // The limit holds for this one shell and what it starts. It applies to writing only, so
        // reading the longer input still works.
        const Outcome run = tlktool("export --to json -o out.json long.tlk", "ulimit -f 1 && ");
        // Writing past the limit raises a signal that ends a program by default. Exit code 1 means
        // that the program lived on, saw the failed write and reported it.
        EXPECT_EQ(run.status, 1) << "not ended by the signal: " << run.err;
        EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
        // This holds for both ways of writing, and it is the harder promise in place, where the
        // old bytes sit in the very file that the failed output was meant for.
        EXPECT_EQ(readFile(file("out.json")), "old");
    }
}

TEST_F(CommandLine, AnOutputThatIsTheInputIsRefusedAndTheInputKept) {
    ASSERT_EQ(tlktool("export good.tlk --to json -o in.json").status, 0);
    ASSERT_EQ(tlktool("export good.tlk --to csv -o in.csv").status, 0);
    std::filesystem::create_symlink("good.tlk", file("link.tlk"));
    std::filesystem::create_hard_link(file("good.tlk"), file("hard.tlk"));
    struct Case {
        std::string arguments;
        std::string input; // the name the message gives
    };
    // The same file is reached by its own name, a symbolic link, a hard link, "./" and standard
    // input, so comparing the names would not be enough. The message gives the input as it was
    // typed: link.tlk in the third row, although the output is good.tlk.
    const Case cases[] = {
        {"export good.tlk --to json -o good.tlk", "good.tlk"},
        {"export good.tlk --to csv -o link.tlk", "good.tlk"},
        {"export link.tlk --to po -o good.tlk", "link.tlk"},
        {"dump good.tlk -o good.tlk", "good.tlk"},
        {"dump good.tlk -o hard.tlk", "good.tlk"},
        {"dump --git good.tlk -o ./good.tlk", "good.tlk"},
        {"import in.json -o in.json", "in.json"},
        {"import in.csv --base good.tlk -o in.csv", "in.csv"},
        {"import - --from json -o in.json <in.json", "standard input"},
    };
    // Read before the loop, because after a command that went wrong the folder would no longer
    // have the originals to compare with.
    const std::string table = readFile(file("good.tlk"));
    const std::string json = readFile(file("in.json"));
    const std::string csv = readFile(file("in.csv"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome run = tlktool(c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "tlktool: " + c.input + " is the input; the output would replace it\n");
        EXPECT_EQ(readFile(file("good.tlk")), table);
        EXPECT_EQ(readFile(file("in.json")), json);
        EXPECT_EQ(readFile(file("in.csv")), csv);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(file("link.tlk")));

    // A table written back into itself is the one output that may be an input.
    writeFile(file("copy.tlk"), table);
    writeFile(file("change.csv"), "id,text\n1,Farewell\n");
    // The CSV changes entry 1 alone and the rest comes from copy.tlk, so the base has to be read
    // completely before the same file is written.
    const Outcome into = tlktool("import change.csv --base copy.tlk -o copy.tlk");
    ASSERT_EQ(into.status, 0) << into.err;
    EXPECT_NE(readFile(file("copy.tlk")).find("Farewell"), std::string::npos);
}

TEST_F(CommandLine, ImportToDashWritesStandardOutputAndNoFileNamedDash) {
    ASSERT_EQ(tlktool("export good.tlk --to json -o in.json").status, 0);
    // The same import into a named file gives the bytes that the runs to standard output have to
    // match.
    ASSERT_EQ(tlktool("import in.json -o out.tlk").status, 0);
    const Outcome run = tlktool("import in.json -o -");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, readFile(file("out.tlk")));
    EXPECT_FALSE(std::filesystem::exists(file("-")));
    // Through a pipe too.
    EXPECT_EQ(tlktool("import in.json -o - | cat").out, readFile(file("out.tlk")));
    // With "./" in front the dash is an ordinary file name again, so a file called "-" can still
    // be written.
    ASSERT_EQ(tlktool("import in.json -o ./-").status, 0);
    EXPECT_EQ(readFile(file("-")), readFile(file("out.tlk")));

    // A terminal gets no binary table.
    const std::string command = "cd " + folder.path() +
                                " && script -qec '" TLKTOOL_PATH
                                " import in.json -o -' /dev/null </dev/null >" +
                                file("stdout") + " 2>&1";
    // script gives the program a terminal as its standard output, which a redirection cannot do.
    // Its -e passes on the program's exit code, without which the refusal could not be told from
    // success.
    const int status = std::system(command.c_str());
    // Filled in by hand, as this run does not go through tlktool(). Both streams went to one file,
    // so the error message is looked for in `out`.
    Outcome terminal;
    terminal.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    terminal.out = readFile(file("stdout"));
    EXPECT_EQ(terminal.status, 1);
    EXPECT_NE(terminal.out.find("tlktool: standard output is a terminal, and a talk table is "
                                "binary: redirect it, or name a file with -o"),
              std::string::npos)
        << terminal.out;
    // A table begins with this signature, so its absence shows that the refusal came before the
    // first byte was written.
    EXPECT_EQ(terminal.out.find("TLK V3.0"), std::string::npos);
}

TEST_F(CommandLine, CsvFormulaGuardIsOnByDefaultAndOffOnRequest) {
    writeFile(file("formula.tlk"),
              writtenForm({{6, "=HYPERLINK", 0, 0, 0}, {7, "", 0, 0, 0}}, {"-2+3", "'quoted"}));
    const Outcome guarded = tlktool("export formula.tlk --to csv");
    ASSERT_EQ(guarded.status, 0) << guarded.err;
    // Cells that begin with "=" or "-" get an apostrophe in front, so a spreadsheet takes them as
    // text. One that begins with an apostrophe gets a second one, so the import can take exactly
    // one off and "'quoted" comes back whole.
    EXPECT_EQ(guarded.out, "id,name,text\r\n0,'=HYPERLINK,'-2+3\r\n1,,''quoted\r\n");
    const Outcome plain = tlktool("export formula.tlk --to csv --no-formula-guard");
    EXPECT_EQ(plain.out, "id,name,text\r\n0,=HYPERLINK,-2+3\r\n1,,'quoted\r\n");

    writeFile(file("guarded.csv"), guarded.out);
    writeFile(file("plain.csv"), plain.out);
    // Each file is read back with the setting it was written with, and both have to give the
    // original table again.
    ASSERT_EQ(tlktool("import guarded.csv -o a.tlk").status, 0);
    ASSERT_EQ(tlktool("import plain.csv --no-formula-guard -o b.tlk").status, 0);
    // A table handed over as JSON is refused, so c.tlk plays no part in the comparisons.
    ASSERT_EQ(tlktool("import formula.tlk --from json -o c.tlk").status, 1);
    EXPECT_EQ(readFile(file("a.tlk")), readFile(file("formula.tlk")));
    EXPECT_EQ(readFile(file("b.tlk")), readFile(file("formula.tlk")));
    // A guard not taken off stays in the text.
    ASSERT_EQ(tlktool("import guarded.csv --no-formula-guard -o d.tlk").status, 0);
    EXPECT_NE(readFile(file("d.tlk")).find("'-2+3"), std::string::npos);
}

TEST_F(CommandLine, CsvImportNotesIgnoredColumnsAndTakesAGivenDelimiter) {
    // Everything here differs from the program's own export: a byte order mark, semicolons, column
    // names in another case and order, and two columns it does not know. The semicolon is found
    // without being told.
    writeFile(file("sheet.csv"), "\xEF\xBB\xBFText;Notes;ID;Speaker\r\nHalt!;loud;0;guard\r\n");
    const Outcome run = tlktool("import sheet.csv -o sheet.tlk");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "tlktool: sheet.csv: ignoring the columns \"Notes\" and \"Speaker\" "
                       "(tlktool reads id, name and text)\n");
    EXPECT_EQ(readFile(file("sheet.tlk")), writtenForm({{7, "", 0, 0, 0}}, {"Halt!"}));

    // The text holds a semicolon and a comma, so splitting at either of them would tear it apart.
    // Only the tab gives the two columns.
    writeFile(file("tabs.csv"), "id\ttext\n0\ta;b,c\n");
    // The word "tab", a real tab in quotes, and a tab that the shell gets from printf. The last
    // one survives because a command substitution strips only line feeds at the end.
    for (const char* delimiter : {"tab", "'\t'", "\"$(printf '\\t')\""}) {
        SCOPED_TRACE(delimiter);
        const Outcome given =
            tlktool(std::string("import tabs.csv --delimiter ") + delimiter + " -o tabs.tlk");
        ASSERT_EQ(given.status, 0) << given.err;
        EXPECT_EQ(readFile(file("tabs.tlk")), writtenForm({{7, "", 0, 0, 0}}, {"a;b,c"}));
    }
    // Split at semicolons, the header is the single cell "id", tab, "text", so neither column is
    // found. That is a fault of the file and gives 1, while a delimiter the program does not offer
    // is a wrong command line and gives 2.
    const Outcome wrong = tlktool("import tabs.csv --delimiter ';' -o tabs.tlk");
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("line 1: the header row has no \"id\" and \"text\" columns"),
              std::string::npos)
        << wrong.err;
    EXPECT_EQ(tlktool("import tabs.csv --delimiter '|' -o tabs.tlk").status, 2);
}

TEST_F(CommandLine, DiffTakesAFormatAndKeepsItsExitCodes) {
    // good.tlk with a third entry behind it, so the same pair of tables shows an addition in one
    // direction and a removal in the other.
    writeFile(file("longer.tlk"),
              writtenForm({{6, "Guard", 0, 0, 0}, {7, "", 0, 0, 0}, {6, "Inn", 0, 0, 0}},
                          {"Halt!\nWho goes?", "", "Welcome"}));
    const Outcome text = tlktool("diff good.tlk longer.tlk");
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.out, "entry 2 added at the end \"Inn\"\n  + Welcome\n");
    // The tables have changed places: what was added in the text output is now listed under
    // "removed", with its id, name and text.
    const Outcome json = tlktool("diff --format json longer.tlk good.tlk");
    EXPECT_EQ(json.status, 1);
    EXPECT_NE(json.out.find("\"removed\": [\n    {\"id\": 2, \"name\": \"Inn\", \"text\": "
                            "\"Welcome\"}\n  ]"),
              std::string::npos)
        << json.out;
    // The format's name is taken in any case. An unknown format and an unreadable table both give
    // 2, so a script can read 1 as a difference and nothing else.
    EXPECT_EQ(tlktool("diff --format JSON good.tlk good.tlk").status, 0);
    EXPECT_EQ(tlktool("diff --format xml good.tlk good.tlk").status, 2);
    EXPECT_EQ(tlktool("diff --format json good.tlk short.tlk").status, 2);
}

TEST_F(CommandLine, DumpForGitGivesARefusalAsTheTextAndExitsZero) {
    const Outcome refused = tlktool("dump --git short.tlk");
    // git gives up on a diff when its text conversion fails, so the refusal becomes the text that
    // is compared, and the exit code says success.
    EXPECT_EQ(refused.status, 0);
    EXPECT_EQ(refused.out,
              "# tlktool dump: The file short.tlk is not a valid talk table: The file is only 8 "
              "bytes long, shorter than the 20-byte header of a talk table.\n");
    EXPECT_EQ(refused.err, "");
    EXPECT_EQ(tlktool("dump --git missing.tlk").out,
              "# tlktool dump: Cannot open file missing.tlk: No such file or directory\n");
    // For a table that loads, --git changes nothing in the output. Without the option a refusal
    // keeps its exit code 1, as the next check shows.
    EXPECT_EQ(tlktool("dump --git good.tlk").out, tlktool("dump good.tlk").out);
    EXPECT_EQ(tlktool("dump short.tlk").status, 1);
}

// Records that all name one 15 KB text: the dump writes it once, and no output is ever held
// whole, however large it grows.
TEST_F(CommandLine, OutputsOfASharedTextTableStreamInBoundedMemory) {
    std::string text;
    // The text ends with the line that takes it to 15000 bytes or more, so it ends with a line
    // break. The numbers in the lines let a check recognise its beginning.
    for (int i = 0; text.size() < 15000; ++i)
        text += "line " + std::to_string(i) + " of the one text\n";
    // Every record has offset 0 and the full length, so the text is stored once however many
    // entries there are. With 120000 of them the file is 20 + 40 x 120000 + about 15000 bytes.
    const auto sharedTable = [&](const std::string& name, std::uint32_t count) {
        const std::vector<RecordBytes> records(
            count, RecordBytes{6, "Guard", 0, static_cast<std::uint32_t>(text.size()), 0});
        writeFile(file(name), talkTableBytes(records, text, 20 + 40 * count));
        return std::filesystem::file_size(file(name));
    };

    // A full table (4.8 MB) as git's textconv sees it.
    const std::uintmax_t fullSize = sharedTable("full.tlk", talktable::MaxEntries);
    // A steady clock, as a change of the system's time during the run would spoil the measurement.
    const auto started = std::chrono::steady_clock::now();
    const Outcome dump = tlktool("dump --git full.tlk");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_LT(seconds, 2.0);
    // The dump can stay below the file's size only if later entries refer to entry 0. Written out
    // each time, the text would come to 120000 x 15000 bytes, or 1.8 GB.
    EXPECT_LT(dump.out.size(), fullSize);
    EXPECT_NE(dump.out.find("[0] \"Guard\"\n  line 0 of the one text\n"), std::string::npos);
    EXPECT_NE(dump.out.find("\n[119999] \"Guard\" same text as entry 0\n"), std::string::npos);

    // Of 20000 such records the JSON export is about 370 times the file (300 MB), the CSV
    // much the same. The table, loaded, is under 2 MB: the peak may not grow with the output.
    sharedTable("shared.tlk", 20000);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed memory aside (256 MB by default) to catch its later use:
    // without that quarantine the peak is the program's own.
    const std::string measured = "ASAN_OPTIONS=\"${ASAN_OPTIONS}:quarantine_size_mb=0\" ";
#else
    const std::string measured;
#endif
    // info reads the same file but prints only a few lines, so its peak stands for the program and
    // the table without the output.
    const long baseline = peakKilobytes(measured + TLKTOOL_PATH " info shared.tlk >/dev/null");
    ASSERT_GT(baseline, 0);
    for (const char* to : {"json", "csv"}) {
        SCOPED_TRACE(to);
        // The shell waits for both ends of the pipe, so the figure is the larger of the two, and
        // wc needs little. The exit code of a pipe is that of wc, so a failed export would go
        // unnoticed here.
        const long peak = peakKilobytes(measured + TLKTOOL_PATH " export shared.tlk --to " + to +
                                        " | wc -c >count");
        ASSERT_GT(peak, 0);
        // This is what shows that the export ran to its end: 20000 texts of 15000 bytes are 300 MB
        // before any quoting, so a broken-off output falls short.
        EXPECT_GT(std::stoull(readFile(file("count"))), 250'000'000u);
        // 16 MiB is room for buffers. Holding even a tenth of the output would go beyond it.
        EXPECT_LT(peak, baseline + 16 * 1024) << "KiB; info peaks at " << baseline;
    }
}

} // namespace
} // namespace parley::testing
