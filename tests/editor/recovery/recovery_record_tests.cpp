#include "editor/recovery_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace parley::editor {
namespace {

RecoveryRecord sampleRecord() {
    RecoveryRecord record;
    record.file = "/home/ann/dialog.tlk";
    record.identity = FileFingerprint{1234, 1766757780123456789, 2049, 99, 0x0123456789abcdefULL};
    record.codePage = 1250;
    record.time = 1766757780;
    record.steps = 3;
    record.copy = "123-00ff-1-2.tlk";
    record.copySize = 5678;
    record.copyHash = 0xfedcba9876543210ULL;
    record.writerPid = 123;
    record.writerStart = "00ff";
    return record;
}

TEST(RecoveryRecord, ComesBackAsWritten) {
    struct Case {
        const char* name;
        void (*change)(RecoveryRecord&);
    };
    const Case cases[] = {
        {"named, with identity", [](RecoveryRecord&) {}},
        {"unnamed, never saved",
         [](RecoveryRecord& r) {
             r.file.reset();
             r.identity.reset();
         }},
        {"quotes, backslashes and control bytes in the path",
         [](RecoveryRecord& r) { r.file = "/tmp/a \"b\" \\c\n\t\x01.tlk"; }},
        {"UTF-8 path", [](RecoveryRecord& r) { r.file = "/home/\xc3\xa9l\xc3\xa8ve/x.tlk"; }},
        {"path that is not UTF-8", [](RecoveryRecord& r) { r.file = "/tmp/\xe9\xff.tlk"; }},
        {"extremes",
         [](RecoveryRecord& r) {
             r.steps = UINT64_MAX;
             r.time = -1;
             r.identity->modifiedNs = INT64_MIN;
             r.identity->size = UINT64_MAX;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecoveryRecord record = sampleRecord();
        c.change(record);
        std::string why;
        const std::optional<RecoveryRecord> read = parseRecordJson(recordJson(record), why);
        ASSERT_TRUE(read.has_value()) << why;
        EXPECT_EQ(*read, record);
    }
}

// Anything but a record as written is refused with a reason, and nothing else happens.
TEST(RecoveryRecord, RefusesWhatIsNotARecord) {
    const std::string good = recordJson(sampleRecord());
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"truncated", good.substr(0, good.size() / 2)},
        {"not an object", "[1, 2]"},
        {"another format", replaced("parleybook-recovery-1", "other")},
        {"relative path", replaced("\"/home/ann", "\"home/ann")},
        {"code page out of range", replaced("1250", "437")},
        {"negative steps", replaced("\"steps\": 3", "\"steps\": -3")},
        {"steps as text", replaced("\"steps\": 3", "\"steps\": \"3\"")},
        {"copy with a path", replaced("123-00ff-1-2.tlk", "../../etc/passwd.tlk")},
        {"copy not a talk table", replaced("123-00ff-1-2.tlk", "123-00ff-1-2.sh")},
        {"short hash", replaced("fedcba9876543210", "fedcba")},
        {"hash not hex", replaced("fedcba9876543210", "fedcba987654321g")},
        {"missing writer", replaced("\"writer\"", "\"somebody\"")},
        {"pid zero", replaced("\"pid\": 123", "\"pid\": 0")},
        {"bad start token", replaced("\"start\": \"00ff\"", "\"start\": \"../x\"")},
        {"odd hex path", replaced("\"file\": \"/home/ann/dialog.tlk\"", "\"file_hex\": \"2f6\"")},
        {"zero byte in path", replaced("/home/ann", "/home\\u0000/ann")},
        {"too long", good + std::string(MaxRecordSize, ' ')},
        {"invalid UTF-8", replaced("/home/ann", "/home/\xff")},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        std::string why;
        EXPECT_FALSE(parseRecordJson(text, why).has_value());
        EXPECT_FALSE(why.empty());
    }
}

// The hash is XXH64 (seed 0), so that other tools can check a copy.
TEST(RecoveryRecord, ContentHashIsXxh64) {
    EXPECT_EQ(contentHash(""), 0xef46db3751d8e999ULL);
    EXPECT_EQ(contentHash("a"), 0xd24ec4f1a98c6e5bULL);
    EXPECT_EQ(contentHash("abc"), 0x44bc2cf5ad770999ULL);
    EXPECT_EQ(contentHash("0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUV"
                          "WXYZ!"),
              0x59958a6b5f12dbc1ULL);
}

// The fuzzer's seeds and what it found are read without a crash, each either a record or
// refused with a reason.
TEST(RecoveryRecord, CorpusIsReadSafely) {
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(PARLEY_RECOVERY_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string why;
        const std::optional<RecoveryRecord> record = parseRecordJson(text.str(), why);
        EXPECT_TRUE(record.has_value() || !why.empty()) << entry.path();
        if (record) {
            std::string again;
            EXPECT_EQ(parseRecordJson(recordJson(*record), again), record) << entry.path();
        }
        ++files;
    }
    EXPECT_GT(files, 0u);
}

} // namespace
} // namespace parley::editor
