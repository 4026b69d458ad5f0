// tlktool's PO options and refusals as the program gives them: exit codes and messages.
#include "tests/talktable/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

namespace parley::testing {
namespace {

// These tests run the built tlktool through the shell in a temporary folder and judge it by its
// exit status, its messages and the files it leaves. SetUp writes a two-entry dialog.tlk, which
// serves as the export source and as the import base. Each run overwrites "out" and "err", so a
// test must read them before it starts the next command.
class PoCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        // Entry 0 has a CR LF break, which brings out the "CR LF line breaks" comment in the
        // export. Entry 1, "Bye", is the text the imports below translate.
        writeFile(folder.file("dialog.tlk"),
                  writtenForm({{6, "Guard", 0, 0, 0}, {7, "", 0, 0, 0}}, {"Halt!\r\nWho?", "Bye"}));
    }

    // The exit status; standard output and error go to "out" and "err".
    int tlktool(const std::string& arguments) {
        const std::string command =
            "cd " + folder.path() + " && " TLKTOOL_PATH " " + arguments + " >out 2>err";
        // system() gives a wait status, not an exit code, so a tool that exits with 1 must be
        // unpacked to 1. A run ended by a signal gives -1, which matches no expected code.
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string err() { return readFile(folder.file("err")); }

    TempFolder folder;
};

TEST_F(PoCommandLine, ProjectAndLanguageGoIntoTheHeader) {
    ASSERT_EQ(tlktool("export dialog.tlk --to po -o a.pot"), 0) << err();
    const std::string pot = readFile(folder.file("a.pot"));
    EXPECT_NE(pot.find("\"Project-Id-Version: dialog\\n\"\n"), std::string::npos) << pot;
    EXPECT_NE(pot.find("\"Language: \\n\"\n"), std::string::npos) << pot;
    ASSERT_EQ(tlktool("export dialog.tlk --to po --project 'Duskmarch dialog' --language pl "
                      "--encoding windows-1250 -o pl.po"),
              0)
        << err();
    const std::string po = readFile(folder.file("pl.po"));
    EXPECT_NE(po.find("\"Project-Id-Version: Duskmarch dialog\\n\"\n"), std::string::npos) << po;
    EXPECT_NE(po.find("\"Language: pl\\n\"\n"), std::string::npos) << po;
    EXPECT_NE(po.find("\"X-Talk-Table-Encoding: windows-1250\\n\"\n"), std::string::npos) << po;
    EXPECT_NE(po.find("#. Guard\n#. tlktool: CR LF line breaks\nmsgctxt \"0\"\n"),
              std::string::npos)
        << po;
}

TEST_F(PoCommandLine, RefusalsNameWhatIsWrongAndWriteNothing) {
    const std::string header =
        "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    writeFile(folder.file("zero.po"), header + "msgctxt \"1\"\nmsgid \"Bye\"\nmsgstr \"Pa\\0\"\n");
    EXPECT_EQ(tlktool("import zero.po --base dialog.tlk -o out.tlk"), 1);
    EXPECT_EQ(err(), "tlktool: zero.po: line 6: entry 1: the msgstr holds a zero character, "
                     "which a text cannot hold here\n");
    std::string utf16 = "\xFF\xFE";
    // The header is pure ASCII, so each character followed by a zero byte is its UTF-16
    // little-endian form, matching the mark FF FE.
    for (const char c : header)
        utf16 += std::string{c, '\0'};
    writeFile(folder.file("wide.po"), utf16);
    EXPECT_EQ(tlktool("import wide.po --base dialog.tlk -o out.tlk"), 1);
    EXPECT_EQ(err(), "tlktool: wide.po: the file is in UTF-16; convert it to UTF-8 first (iconv "
                     "-f UTF-16 -t UTF-8)\n");
    EXPECT_EQ(tlktool("import dialog.tlk --from po --base dialog.tlk -o out.tlk"), 1);
    EXPECT_NE(err().find("a binary file, not a PO file"), std::string::npos) << err();
    // This must come before the accepted import below, which creates out.tlk.
    EXPECT_FALSE(std::filesystem::exists(folder.file("out.tlk")));
    // With a byte-order mark, the same translation is read.
    writeFile(folder.file("bom.po"),
              "\xEF\xBB\xBF" + header + "msgctxt \"1\"\nmsgid \"Bye\"\nmsgstr \"Pa\"\n");
    EXPECT_EQ(tlktool("import bom.po --base dialog.tlk -o out.tlk"), 0) << err();
    // The dump goes to standard output, which the helper sends to the file "out".
    ASSERT_EQ(tlktool("dump out.tlk"), 0);
    EXPECT_NE(readFile(folder.file("out")).find("[1]\n  Pa\n"), std::string::npos);
}

} // namespace
} // namespace parley::testing
