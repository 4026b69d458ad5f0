/*
 * Checks the text form of a recovery record: recordJson writes it, and parseRecordJson reads it
 * back or returns nothing and fills in a reason. The tests change one sample record, or edit its
 * JSON text by search and replace, and compare the outcome with an expected record or reason. The
 * edits therefore depend on the sample's values and on the spacing recordJson writes. The last two
 * tests check contentHash against fixed values and read a folder of stored inputs.
 */
#include "editor/recovery_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace parley::editor {
namespace {

// The base the cases start from. Its values are also search texts for the refusal tests, so
// changing one here means changing the edits there: "1250", for instance, is looked up as the code
// page and has to be found first in that place.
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
    // A path that is not UTF-8 can't stand in the JSON text as it is, since such text is refused
    // further down, yet it has to come back byte for byte.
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
             // Needs all 64 bits: a reader that went through a double, exact only up to 2^53,
             // would bring back another number.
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
    // Edits the first occurrence only. A search text that isn't found fails the test; otherwise
    // the unchanged, valid record would be parsed and the case would test nothing.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // Many edits keep the JSON valid and break one field's rule: the short hash has 6 digits where
    // 16 are written, and "2f6" has three hex digits, which leaves half a byte. In the case that
    // is too long, MaxRecordSize blanks exceed the limit whatever the record's own length; blanks
    // after the object are otherwise accepted, so the length alone is at fault.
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

// `text` with its first `from` replaced by `to`.
std::string replacedIn(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// What the JSON reader could stretch: numbers past 64 bits, texts that are not UTF-8 once read,
// what follows the object, and deep nesting. Each is refused, and the reason says where.
TEST(RecoveryRecord, RefusesWhatItCannotReadExactly) {
    const std::string good = recordJson(sampleRecord());
    auto replaced = [&](const std::string& from, const std::string& to) {
        return replacedIn(good, from, to);
    };
    // Puts the field right after the first brace, ahead of the record's own fields, so a repeated
    // name given here is the one that counts.
    auto withField = [&](const std::string& field) { return replaced("{", "{" + field + ", "); };
    // The two reasons tell the stages apart: text the JSON reader refuses, and a value it reads
    // but the field can't take.
    const std::string notJson = "it is not valid JSON (";
    const std::string steps = "the field \"steps\" is missing or of the wrong kind";
    struct Case {
        const char* name;
        std::string text;
        std::string why; // the start of the reason
    };
    // Several numbers sit one step past a limit. 18446744073709551616 is 2^64 and fits no 64-bit
    // integer, so the JSON reader stops; 9223372036854775808 is 2^63, which still fits an unsigned
    // one, so it is read and then refused by the signed field "time". The zero byte between fields
    // needs the explicit length 11, as the string would otherwise end at it. With the object
    // around them, 1024 arrays make 1025 levels.
    const Case cases[] = {
        {"steps one past UINT64_MAX", replaced("\"steps\": 3", "\"steps\": 18446744073709551616"),
         notJson},
        {"time one past INT64_MAX",
         replaced("\"time\": 1766757780", "\"time\": 9223372036854775808"),
         "the field \"time\" is missing or of the wrong kind"},
        {"mtime one below INT64_MIN", replaced("1766757780123456789", "-9223372036854775809"),
         notJson},
        {"steps as a fraction", replaced("\"steps\": 3", "\"steps\": 3.0"), steps},
        {"steps with an exponent", replaced("\"steps\": 3", "\"steps\": 3e0"), steps},
        {"an unknown field past UINT64_MAX", withField("\"x\": 18446744073709551616"), notJson},
        {"an unknown field rounding to infinity", withField("\"x\": 10e308"), notJson},
        {"a lone low surrogate in the path", replaced("/home/ann", "/home/\\udc00ann"), notJson},
        {"a lone high surrogate in the path", replaced("/home/ann", "/home/\\ud800ann"), notJson},
        {"a surrogate's UTF-8 bytes in the path", replaced("/home/ann", "/home/\xed\xa0\x80"),
         notJson},
        {"an overlong UTF-8 form in the path", replaced("/home/ann", "/home/\xc0\xaf"), notJson},
        {"invalid UTF-8 in a name", withField("\"\xff\": 1"), notJson},
        {"a tab as it is in the path", replaced("/home/ann", "/home\tann"), notJson},
        {"cut inside a string", good.substr(0, good.find("dialog")), notJson},
        {"a byte-order mark first", "\xef\xbb\xbf" + good, notJson},
        {"text after the object", good + "x", notJson},
        {"a second object", good + "{}", notJson},
        {"a zero byte after the object", good + std::string(1, '\0'), notJson},
        {"a zero byte between fields", replaced("\"steps\": 3", std::string("\"steps\":\0 3", 11)),
         notJson},
        {"nested deeper than 1024",
         withField("\"x\": " + std::string(1024, '[') + std::string(1024, ']')), notJson},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_FALSE(parseRecordJson(c.text, why).has_value());
        // Compares the start alone, because the rest of the reason varies with the place.
        EXPECT_EQ(why.substr(0, c.why.size()), c.why) << why;
    }
}

// JSON's other spellings of the same record read as that record; a repeated name counts once,
// as its first appearance.
TEST(RecoveryRecord, ReadsTheOtherSpellingsOfARecord) {
    const std::string good = recordJson(sampleRecord());
    auto replaced = [&](const std::string& from, const std::string& to) {
        return replacedIn(good, from, to);
    };
    auto withField = [&](const std::string& field) { return replaced("{", "{" + field + ", "); };
    struct Case {
        const char* name;
        std::string text;
        void (*change)(RecoveryRecord&);
    };
    // A repeated "steps" placed first gives 7; placed last it leaves the sample's 3. The two
    // surrogate escapes in the path form one pair for U+1F600, four bytes in UTF-8. 1e-400 is
    // accepted though it is too small for a double, while 10e308 above is refused for being too
    // large. The 1023 arrays and the object make 1024 levels, the deepest that is read.
    const Case cases[] = {
        {"a repeated name, first", withField("\"steps\": 7"),
         [](RecoveryRecord& r) { r.steps = 7; }},
        {"a repeated name, last", replaced("\n}", ", \"steps\": 7\n}"), [](RecoveryRecord&) {}},
        {"an escaped name", replaced("\"format\"", "\"\\u0066orm\\u0061t\""),
         [](RecoveryRecord&) {}},
        {"escapes in the path", replaced("/home/ann", "\\/home\\/\\u00e9\\ud83d\\ude00"),
         [](RecoveryRecord& r) { r.file = "/home/\xc3\xa9\xf0\x9f\x98\x80/dialog.tlk"; }},
        {"unknown fields of every kind",
         withField("\"x\": [1e-400, -0.0, 1.5e308, -18, null, true, false, {\"a\": \"b\"}, "
                   "[], {}]"),
         [](RecoveryRecord&) {}},
        {"nested 1024 deep", withField("\"x\": " + std::string(1023, '[') + std::string(1023, ']')),
         [](RecoveryRecord&) {}},
        {"minus zero steps", replaced("\"steps\": 3", "\"steps\": -0"),
         [](RecoveryRecord& r) { r.steps = 0; }},
        {"every blank", replaced("\n", " \r\n\t") + " \t\r\n", [](RecoveryRecord&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecoveryRecord expected = sampleRecord();
        c.change(expected);
        std::string why;
        const std::optional<RecoveryRecord> read = parseRecordJson(c.text, why);
        ASSERT_TRUE(read.has_value()) << why;
        EXPECT_EQ(*read, expected);
    }
}

// The hash is XXH64 (seed 0), so that other tools can check a copy.
TEST(RecoveryRecord, ContentHashIsXxh64) {
    EXPECT_EQ(contentHash(""), 0xef46db3751d8e999ULL);
    EXPECT_EQ(contentHash("a"), 0xd24ec4f1a98c6e5bULL);
    EXPECT_EQ(contentHash("abc"), 0x44bc2cf5ad770999ULL);
    // 73 bytes take the path for inputs of 32 bytes and more: two blocks of 32, then one piece of
    // 8 and a single byte. The shorter strings above don't reach the block loop.
    EXPECT_EQ(contentHash("0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUV"
                          "WXYZ!"),
              0x59958a6b5f12dbc1ULL);
}

// The fuzzer's seeds and what it found are read without a crash, each either a record or
// refused with a reason.
TEST(RecoveryRecord, CorpusIsReadSafely) {
    // Counted so that an empty folder fails the test instead of passing without having read a
    // file.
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
            // What was accepted has to survive being written and read again, so the reader may
            // take nothing the writer can't express.
            EXPECT_EQ(parseRecordJson(recordJson(*record), again), record) << entry.path();
        }
        ++files;
    }
    EXPECT_GT(files, 0u);
}

} // namespace
} // namespace parley::editor
