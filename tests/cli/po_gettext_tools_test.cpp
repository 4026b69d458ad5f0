// tlktool's PO export through gettext's own tools, as a translator's pipeline runs them: no
// tool warns, and what the tools write imports back to the same table byte for byte, but for
// the texts a filter changed. Skipped where gettext's tools are not installed.
#include "bench/support/benchmark_table.h"
#include "cli/support.h"

#include "tests/talktable/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

namespace parley::testing {
namespace {

struct ToolRun {
    int status = -1;
    std::string output; // standard output and error together
};

class GettextTools : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v msgfmt msgcat msginit msgmerge msgattrib msgen msgfilter "
                        ">/dev/null 2>&1") != 0)
            GTEST_SKIP() << "gettext's tools are not installed";
    }

    ToolRun run(const std::string& command) {
        const std::string full =
            "cd " + folder.path() + " && (" + command + ") >" + folder.file("output") + " 2>&1";
        const int status = std::system(full.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(folder.file("output"))};
    }

    // Runs the command and expects it to succeed without a warning or error.
    void quiet(const std::string& command) {
        const ToolRun result = run(command);
        EXPECT_EQ(result.status, 0) << command << "\n" << result.output;
        EXPECT_EQ(result.output.find("warning"), std::string::npos) << command << "\n"
                                                                    << result.output;
        EXPECT_EQ(result.output.find("error"), std::string::npos) << command << "\n"
                                                                  << result.output;
    }

    // Runs the command and expects it to succeed, with no warning but gettext's one about a
    // text that keeps a "\r" (a lone CR, or breaks of both kinds).
    void onlyCrWarnings(const std::string& command) {
        const ToolRun result = run(command);
        EXPECT_EQ(result.status, 0) << command << "\n" << result.output;
        std::size_t warnings = 0;
        for (std::size_t at = 0; at < result.output.size();) {
            const std::size_t end = result.output.find('\n', at);
            const std::string line = result.output.substr(at, end - at);
            EXPECT_NE(line.find("warning: internationalized messages should not contain the "
                                "'\\r' escape sequence"),
                      std::string::npos)
                << command << ": " << line;
            ++warnings;
            at = end == std::string::npos ? result.output.size() : end + 1;
        }
        EXPECT_GT(warnings, 0u) << command;
    }

    // Imports the PO into the original and answers the file written.
    std::string imported(const std::string& po) {
        const ToolRun result =
            run(std::string(TLKTOOL_PATH) + " import " + po + " --base table.tlk -o imported.tlk");
        EXPECT_EQ(result.status, 0) << po << "\n" << result.output;
        return readFile(folder.file("imported.tlk"));
    }

    TempFolder folder;
};

TEST_F(GettextTools, BenchmarkTableExportPassesEveryToolAndComesBackByteForByte) {
    ASSERT_GT(bench::writeBenchmarkFile(folder.file("table.tlk"), 120000), 0u);
    const std::string original = readFile(folder.file("table.tlk"));
    const std::string tlktool = TLKTOOL_PATH;
    quiet(tlktool + " export table.tlk --to po -o table.pot");
    quiet(tlktool + " export table.tlk --to po --language pl -o pl.po");
    EXPECT_NE(readFile(folder.file("table.pot")).find("\"Project-Id-Version: table\\n\""),
              std::string::npos);

    quiet("msgfmt --check -o /dev/null pl.po");
    // A template names no language, which is the one thing msgfmt --check says of it.
    const ToolRun templateCheck = run("msgfmt --check -o /dev/null table.pot");
    EXPECT_EQ(templateCheck.status, 0);
    EXPECT_EQ(templateCheck.output,
              "table.pot:5: warning: header field 'Language' still has the initial default "
              "value\n");
    quiet("msgcat table.pot -o cat.pot");
    quiet("msginit -i table.pot -l pl_PL.UTF-8 --no-translator -o init.po");
    quiet("msgmerge -q pl.po table.pot -o merged.po");
    quiet("msgattrib table.pot -o attrib.pot");
    quiet("msgen table.pot -o en.po");
    quiet("msgfilter --keep-header -i en.po -o quot.po quot");
    for (const char* po : {"cat.pot", "init.po", "merged.po", "attrib.pot", "en.po", "quot.po"})
        EXPECT_TRUE(imported(po) == original) << po << " does not give the table back";
}

TEST_F(GettextTools, FilteredCrLfAndQuotedTextsChangeAndTheRestStays) {
    const std::vector<std::string> texts = {"Halt!\r\nWho goes there?\r\n",
                                            "say \"abc\" twice\r\nabc",
                                            "lone\rcr abc",
                                            "plain\nline feeds abc\n",
                                            "no change here",
                                            "abc\r\nabc\r\n",
                                            "mixed\r\nabc\n",
                                            "\r\n"};
    std::vector<RecordBytes> records(texts.size());
    records[0] = {6, "Guard", 0, 0, 0};
    writeFile(folder.file("table.tlk"), writtenForm(records, texts));
    const std::string tlktool = TLKTOOL_PATH;
    quiet(tlktool + " export table.tlk --to po -o table.pot");
    onlyCrWarnings("msgen table.pot -o en.po");
    onlyCrWarnings("msgcat en.po -o cat.po");
    // One filter process per message: fine for a small table.
    onlyCrWarnings("msgfilter --keep-header -i cat.po -o filtered.po sed -e s/abc/XYZ/");
    EXPECT_TRUE(imported("cat.po") == readFile(folder.file("table.tlk")));

    imported("filtered.po");
    talktable::EntryTable after;
    tlktool::loadTable(folder.file("imported.tlk"), after);
    ASSERT_EQ(after.entryCount(), texts.size());
    for (std::uint32_t i = 0; i < texts.size(); ++i) {
        // sed's change, line by line, on the text as the PO carries it.
        std::string expected;
        std::size_t from = 0;
        while (from <= texts[i].size()) {
            const std::size_t end = std::min(texts[i].find('\n', from), texts[i].size());
            std::string line = texts[i].substr(from, end - from);
            if (const std::size_t at = line.find("abc"); at != std::string::npos)
                line.replace(at, 3, "XYZ");
            expected += line;
            if (end < texts[i].size())
                expected += '\n';
            from = end + 1;
        }
        EXPECT_EQ(after.entryTextBytes(i), expected) << "entry " << i;
    }
    EXPECT_EQ(after.miscNameText(0), "Guard");
}

} // namespace
} // namespace parley::testing
