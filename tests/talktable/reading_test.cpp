/*
 * Loads talk table files from real temporary files, and checks what the reader accepts, what it
 * refuses and what it leaves behind. Nearly all tests follow one path: byte strings are built by
 * hand and put on disk, `openForReading` opens the file, and `readInto` checks its contents and
 * fills an `EntryTable`. A load must either take over the file's table whole or leave the previous
 * one untouched, and must close its descriptor either way. A file system that counts open files
 * and bytes read, and fails on request, makes those effects visible. Tests that could block, or
 * that measure memory, run the reader in a forked child.
 */
#include "talktable/content_hash.h"
#include "talktable/file_identity.h"
#include "talktable/table_layout.h"
#include "talktable/talk_table_file.h"
#include "tests/talktable/faulty_file_system.h"
#include "tests/talktable/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace parley::talktable {
namespace {

using testing::contentOf;
using testing::FaultyFileSystem;
using testing::fillSampleTable;
using testing::le32;
using testing::RecordBytes;
using testing::talkTableBytes;
using testing::TempFolder;
using testing::writtenForm;

// The header takes 20 bytes and each record 40, so this is 100: the first byte behind two records,
// and the usual text-data offset of the two-entry files below.
constexpr std::uint32_t TwoRecords = 20 + 2 * 40;

// A file of the given bytes in a fresh folder, the sample table to load it into and a reader
// on a file system that counts open files and can be told to fail.
struct FileToRead {
    // `path` is set from `folder`, which works because members are initialised in the order they
    // are declared, not in the order of this list.
    explicit FileToRead(std::string_view bytes) : path(folder.file("t.tlk")) {
        testing::writeFile(path, bytes);
        fillSampleTable(table);
    }

    // The order of these members matters. `folder` must exist before `path` is derived from it,
    // and `files` must be declared before `file`, which refers to it. Destruction runs backwards,
    // so the reader can still close a descriptor through `files` when it ends.
    TempFolder folder;
    std::string path;
    FaultyFileSystem files;
    EntryTable table;
    TalkTableFile file{files};
};

// Reads `bytes` into the sample table and expects a refusal as not a talk table that leaves the
// table as it was and no file open; answers the result.
FileResult refusedRead(std::string_view bytes) {
    FileToRead in(bytes);
    const testing::TableContent before = contentOf(in.table);
    // Opening is expected to succeed even for an empty or garbled file, since the contents are
    // judged only by `readInto`.
    EXPECT_TRUE(in.file.openForReading(in.path).ok());
    const FileResult result = in.file.readInto(in.table);
    EXPECT_EQ(result.status(), FileStatus::NotTalkTable);
    EXPECT_TRUE(contentOf(in.table) == before);
    // The refusal itself must have closed the file; `in.file` is still alive here, so its
    // destructor cannot be what brought the count to zero.
    EXPECT_EQ(in.files.openCount(), 0u);
    return result;
}

// One file that breaks habits but not rules. `texts[i]` holds the full bytes expected for entry i,
// including any zero bytes, so it must be as long as `records`.
struct OddButValid {
    const char* name;
    std::string file;
    std::vector<RecordBytes> records; // the table's records: the file's, exactly
    std::vector<std::string> texts;
};

// In these calls `talkTableBytes` puts the text argument straight behind the records, while the
// number after it is only what the header claims as the text-data offset. Record offsets count
// from that claimed place. This is how a case can have a gap or point back into the header.
std::vector<OddButValid> oddButValidFiles() {
    const std::vector<RecordBytes> hiYou = {{7, "", 0, 2, 0}, {6, "nm", 2, 3, 0}};
    const std::vector<RecordBytes> youHi = {{7, "", 3, 2, 0}, {6, "nm", 0, 3, 0}};
    // In "--Hi---you--" the texts start at 2 and 7, which leaves two unnamed bytes in front, three
    // between and two at the end.
    const std::vector<RecordBytes> gaps = {{7, "", 2, 2, 0}, {6, "nm", 7, 3, 0}};
    // All three entries share the 11 bytes of "hello world": 6 with size 5 gives "world", and 4
    // with size 3 gives "o w".
    const std::vector<RecordBytes> overlap = {
        {7, "", 0, 11, 0}, {7, "", 6, 5, 0}, {7, "", 4, 3, 0}};
    // The second text is empty and starts at 5, exactly where the five text bytes end.
    const std::vector<RecordBytes> zeros = {{7, "", 0, 5, 0}, {7, "", 5, 0, 0}};
    // An offset of 0xFFFFFF00 lies far outside the file, but with size 0 it names no byte, so it
    // must not cause a refusal.
    const std::vector<RecordBytes> emptyFarAway = {{7, "", 0xFFFFFF00u, 0, 0}, {7, "", 0, 2, 0}};
    // These records must survive loading bit for bit, including bytes behind the zero in a name
    // and a name of 24 letters with no zero at all. The explicit length 18 is needed because the
    // literal would otherwise end at its inner zero.
    const std::vector<RecordBytes> oddBytes = {
        {0xAABBCC06u, std::string("ab\0junk_after_zero", 18), 0, 2, 0x01020304u},
        {0x00000106u, "ABCDEFGHIJKLMNOPQRSTUVWX", 2, 1, 0xFFFFFFFFu}};
    // Twelve bytes that replace the start of the header: eight of signature and four for the field
    // at offset 8.
    const std::string other12 = "XYZ V9.9" + le32(0xDEADBEEFu);
    const std::vector<std::string> hiYouTexts = {"Hi", "you"};
    // Two cases rest on the claimed offset. With 0, record offsets count from the start of the
    // file, so entry 0 reads the header's own "TLK V3.0" and entry 1 finds "Hi" at 100. With
    // 0xFFFFFFFF and no entries, no text depends on the offset, so it does no harm.
    return {
        {"another signature and a value at offset 8",
         talkTableBytes(hiYou, "Hiyou", TwoRecords, other12), hiYou, hiYouTexts},
        {"text data after a gap behind the records",
         talkTableBytes(hiYou, "\x01\x02\x03\x04\x05Hiyou", TwoRecords + 5), hiYou, hiYouTexts},
        {"texts out of entry order", talkTableBytes(youHi, "youHi", TwoRecords), youHi, hiYouTexts},
        {"gaps between and after the texts", talkTableBytes(gaps, "--Hi---you--", TwoRecords), gaps,
         hiYouTexts},
        {"overlapping texts",
         talkTableBytes(overlap, "hello world", 20 + 3 * 40),
         overlap,
         {"hello world", "world", "o w"}},
        {"zero bytes inside a text",
         talkTableBytes(zeros, std::string("a\0b\0c", 5), TwoRecords),
         zeros,
         {std::string("a\0b\0c", 5), ""}},
        {"an empty text placed past the end",
         talkTableBytes(emptyFarAway, "Hi", TwoRecords),
         emptyFarAway,
         {"", "Hi"}},
        {"record bytes the editor never writes",
         talkTableBytes(oddBytes, "Hi!", TwoRecords),
         oddBytes,
         {"Hi", "!"}},
        {"a text among the header's and the records' bytes",
         talkTableBytes({{7, "", 0, 8, 0}, {6, "nm", TwoRecords, 2, 0}}, "Hi", 0),
         {{7, "", 0, 8, 0}, {6, "nm", TwoRecords, 2, 0}},
         {"TLK V3.0", "Hi"}},
        {"entries whose texts are all empty",
         talkTableBytes({{7, "ab", 0, 0, 0}}, "", 60),
         {{7, "ab", 0, 0, 0}},
         {""}},
        {"no entries and bytes after the header", talkTableBytes({}, "leftover bytes", 20), {}, {}},
        {"no entries and an absurd text-data offset", talkTableBytes({}, "", 0xFFFFFFFFu), {}, {}},
    };
}

TEST(Reading, OddButValidFilesLoadAndSaveInTheWrittenForm) {
    for (const OddButValid& c : oddButValidFiles()) {
        SCOPED_TRACE(c.name);
        FileToRead in(c.file);
        EntryTable& table = in.table;

        ASSERT_TRUE(in.file.openForReading(in.path).ok());
        const FileResult loaded = in.file.readInto(table);
        ASSERT_TRUE(loaded.ok()) << loaded.reason();
        EXPECT_EQ(in.files.openCount(), 0u);
        ASSERT_EQ(table.entryCount(), c.records.size());
        for (std::uint32_t i = 0; i < table.entryCount(); ++i) {
            // Compares the raw record, so the file's own offsets must still be in the table at
            // this point; they change only with the write further down.
            EXPECT_EQ(testing::recordBytes(c.records[i]),
                      std::string(reinterpret_cast<const char*>(table.entryRecord(i).bytes.data()),
                                  EntryRecord::Size))
                << "record " << i;
            EXPECT_EQ(table.entryTextBytes(i), c.texts[i]) << "text " << i;
            // `entryText` ends at the first zero byte while `entryTextBytes` keeps everything: for
            // "a\0b\0c" the one gives "a", the other all five bytes. Without a zero, `find`
            // returns npos and `substr` keeps the whole text.
            EXPECT_EQ(std::string(table.entryText(i)), c.texts[i].substr(0, c.texts[i].find('\0')));
        }

        // Writes over the very file that was loaded, so the table must no longer depend on that
        // file's old contents.
        ASSERT_TRUE(in.file.openForWriting(in.path).ok());
        ASSERT_TRUE(in.file.writeFrom(table).ok());
        // The written form packs the texts in entry order and shares nothing. The overlapping case
        // grows from 11 text bytes to 11 + 5 + 3 = 19, with offsets 0, 11 and 16.
        const std::string expected = writtenForm(c.records, c.texts);
        EXPECT_EQ(testing::readFile(in.path), expected);
        // The table's offsets now match the file just written.
        std::uint32_t offset = 0;
        for (std::uint32_t i = 0; i < table.entryCount(); ++i) {
            EXPECT_EQ(table.entryRecord(i).stringOffset(), offset) << "record " << i;
            offset += static_cast<std::uint32_t>(c.texts[i].size());
        }
    }
}

TEST(Reading, LongLoadedTextIsReplacedByAnEdit) {
    TempFolder folder;
    const std::string path = folder.file("long.tlk");
    // 70000 does not fit in 16 bits; a size cut down to that width would show up as 4464.
    const std::string text(70000, 'q');
    testing::writeFile(path, talkTableBytes({{7, "n", 0, 70000, 0}}, text, 60));
    EntryTable table;
    TalkTableFile file;
    ASSERT_TRUE(file.openForReading(path).ok());
    ASSERT_TRUE(file.readInto(table).ok());
    EXPECT_EQ(table.entryRecord(0).stringSize(), 70000u);
    EXPECT_EQ(table.entryTextBytes(0), text);
    table.setEntryText(0, "ten bytes!");
    EXPECT_EQ(table.entryRecord(0).stringSize(), 10u);
    // The record was loaded with 7 in this byte. After the edit its lowest bit must be clear,
    // which leaves 6.
    EXPECT_EQ(table.entryRecord(0).bytes[0], 6);
}

struct Malformed {
    const char* name;
    std::string file;
};

std::vector<Malformed> malformedFiles() {
    // The first 12 of the header's 20 bytes; each case that uses it adds the entry count and then
    // the text-data offset.
    const std::string header = "TLK V3.0" + le32(0);
    std::string fullRecordsTooMany = header + le32(MaxEntries + 1) + le32(0);
    // The loop runs to `MaxEntries` inclusive, giving `MaxEntries + 1` records. Since every
    // announced record is present, the count alone can be the ground for refusal.
    for (std::uint32_t i = 0; i <= MaxEntries; ++i)
        fullRecordsTooMany += testing::recordBytes({});
    // Each of these texts fits the file; together they would need more than 4 GiB.
    std::vector<RecordBytes> overlapping(10000, RecordBytes{7, "", 0, 430000, 0});
    // Several cases sit right at a limit. A text of 3 bytes at 60 ends at 63 in a file of 62. In
    // the wrapping case 0xFFFFFFF0 + 0x20 is 16 in 32 bits, well inside the 100-byte file, so the
    // check has to add in a wider type. The last case sums to 10000 * 430000 = 4300000000, just
    // above 4294967296, although each text on its own passes.
    return {
        {"an empty file", ""},
        {"a header cut short", header + le32(0) + "\x14\x00\x00"},
        {"more entries than a table holds, all records present", fullRecordsTooMany},
        {"an entry count of 4294967295", header + le32(0xFFFFFFFFu) + le32(20)},
        {"the record area past the end",
         talkTableBytes({{}, {}}, "", TwoRecords).substr(0, TwoRecords - 1)},
        {"a text past the end", talkTableBytes({{7, "", 0, 3, 0}}, "Hi", 60)},
        {"a text-data offset past the end", talkTableBytes({{7, "", 0, 1, 0}}, "Hi", 63)},
        {"offsets that wrap around in 32 bits",
         talkTableBytes({{7, "", 0x20, 2, 0}}, std::string(40, 'w'), 0xFFFFFFF0u)},
        {"a size of 4294967295", talkTableBytes({{7, "", 0, 0xFFFFFFFFu, 0}}, "Hi", 60)},
        {"texts adding up beyond 4 GiB",
         talkTableBytes(overlapping, std::string(430000, 'o'), 20 + 40 * 10000)},
    };
}

TEST(Reading, MalformedFilesAreRefusedAndLeaveTheTableAsItWas) {
    for (const Malformed& c : malformedFiles()) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(refusedRead(c.file).reason().empty());
    }
}

// A file whose texts lie after its records has them read into slots of its own, any other
// into one block with its bytes: either way a file cut short is refused in the same words.
TEST(Reading, ACutFileIsRefusedAlikeWhereverItsRecordsAreReadInto) {
    // With a text-data offset of 100 these texts lie behind the records; with 0 the same two
    // records name bytes 0 to 3, inside the header.
    const std::vector<RecordBytes> two = {{7, "", 0, 2, 0}, {7, "", 2, 2, 0}};
    struct Cut {
        const char* name;
        std::string file;
        const char* reason;
    };
    // The reasons are compared word for word, numbers included. In the fourth case the file has
    // 103 bytes and entry 1 needs 102 to 104. In the last the file is a full 100 bytes and entry 0
    // fits, but entry 1 runs from 99 to 101, so entry 1 must be the one named.
    const Cut cuts[] = {
        {"texts after the records, cut in the records",
         talkTableBytes(two, "Hiyo", TwoRecords).substr(0, TwoRecords - 1),
         "The file ends inside its entry records: 2 records need 100 bytes, the file has 99."},
        {"texts in the header, cut in the records",
         talkTableBytes(two, "", 0).substr(0, TwoRecords - 1),
         "The file ends inside its entry records: 2 records need 100 bytes, the file has 99."},
        {"texts after the records, cut after the header",
         talkTableBytes(two, "Hiyo", TwoRecords).substr(0, 20),
         "The file ends inside its entry records: 2 records need 100 bytes, the file has 20."},
        {"texts after the records, cut in the texts",
         talkTableBytes(two, "Hiyo", TwoRecords).substr(0, TwoRecords + 3),
         "The text of entry 1 lies past the end of the file."},
        {"texts in the header, cut in the texts",
         talkTableBytes({{7, "", 0, 8, 0}, {7, "", 99, 2, 0}}, "", 0),
         "The text of entry 1 lies past the end of the file."},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusedRead(c.file).reason(), c.reason);
    }
}

TEST(Reading, MissingFileCannotBeOpenedAndChangesNothing) {
    TempFolder folder;
    EntryTable table;
    fillSampleTable(table);
    const testing::TableContent before = contentOf(table);
    TalkTableFile file;
    const FileResult missing = file.openForReading(folder.file("absent.tlk"));
    EXPECT_EQ(missing.status(), FileStatus::CannotOpen);
    EXPECT_EQ(missing.reason(), std::strerror(ENOENT));
    // The same reader is used again after a failed open, which must not have left it unusable.
    // Only the presence of a reason is checked here; the wording for folders is tested further
    // down.
    const FileResult isFolder = file.openForReading(folder.path());
    EXPECT_EQ(isFolder.status(), FileStatus::CannotOpen);
    EXPECT_FALSE(isFolder.reason().empty());
    // Reading with no file open is reported as a failed read and must not disturb the table.
    EXPECT_EQ(file.readInto(table).status(), FileStatus::ReadFailed);
    EXPECT_TRUE(contentOf(table) == before);
}

TEST(Reading, FailingReadIsReportedAndLeavesTheTableAsItWas) {
    // The value is the number of reads let through before one fails. It relies on this small file
    // being loaded in exactly three reads: header, records, texts. If the reader joined or split
    // them, the trace names would be wrong, and with fewer than three reads the last round would
    // meet no failure.
    for (int skip : {0, 1, 2}) {
        SCOPED_TRACE(skip == 0 ? "header" : skip == 1 ? "records" : "texts");
        FileToRead in(writtenForm({{}}, {"text"}));
        in.files.failOn(FaultyFileSystem::Call::Read, EIO, skip);
        const testing::TableContent before = contentOf(in.table);
        ASSERT_TRUE(in.file.openForReading(in.path).ok());
        const FileResult result = in.file.readInto(in.table);
        EXPECT_EQ(result.status(), FileStatus::ReadFailed);
        EXPECT_EQ(result.reason(), std::strerror(EIO));
        EXPECT_TRUE(contentOf(in.table) == before);
        EXPECT_EQ(in.files.openCount(), 0u);
    }
}

TEST(Reading, FileOpenedButNeverReadIsClosedWithTheReader) {
    FileToRead in(writtenForm({}, {}));
    {
        // A reader of its own, so that it can end before the file system it reads from.
        TalkTableFile file(in.files);
        ASSERT_TRUE(file.openForReading(in.path).ok());
        // Shows that the open really is counted, so that the zero after the block means a close
        // and not a count that never moved.
        EXPECT_EQ(in.files.openCount(), 1u);
    }
    EXPECT_EQ(in.files.openCount(), 0u);
}

// Nothing that is not a regular file is read, and finding that out never waits: a FIFO without
// a writer would block an open or a read for ever, a device may never end.
TEST(Reading, WhatIsNotARegularFileIsRefusedAtOnce) {
    TempFolder folder;
    const std::string fifo = folder.file("fifo.tlk");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A link with an ordinary name, to show that the decision falls on what the link leads to.
    const std::string linkToZero = folder.file("zero.tlk");
    ASSERT_EQ(::symlink("/dev/zero", linkToZero.c_str()), 0);
    const std::string socketPath = folder.file("socket.tlk");
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // `sun_path` is a fixed array. Strictly less leaves room for the closing zero, which the copy
    // below includes.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // Binding is what creates the socket's name in the folder; nothing needs to listen on it for
    // the open to be tried.
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    const std::string cases[] = {fifo,        linkToZero, "/dev/zero",
                                 "/dev/null", socketPath, folder.path()};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        // In a child with an alarm, so that a reader that blocks fails instead of hanging.
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        // The child leaves only through `_exit`. Returning would run the rest of the tests a
        // second time and destroy objects that the parent still uses, such as the temporary
        // folder.
        if (child == 0) {
            ::alarm(10);
            EntryTable table;
            TalkTableFile file;
            const FileResult opened = file.openForReading(path);
            if (opened.ok())
                ::_exit(file.readInto(table).ok() ? 2 : 3);
            // The refusal must come from the open and carry this phrase. A device that opened and
            // then failed in `readInto` ends with 3 instead, because by then a read could already
            // have blocked.
            const bool said = opened.status() == FileStatus::CannotOpen &&
                              opened.reason().find("not a regular file") != std::string::npos;
            ::_exit(said ? 0 : 4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A reader that blocked is killed by the alarm's signal, so the child has no exit code and
        // the test stops here.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "2: loaded, 3: read and refused, 4: other reason";
    }
    ::close(listening);
}

// A sparse file far larger than what its header and records name: only the named bytes are
// read, wherever they lie.
TEST(Reading, HugeFileIsReadOnlyWhereItsTextsAre) {
    // Above 2^31 but below 2^32: a record's 32-bit offset can still reach it, while a signed
    // 32-bit position would turn negative.
    constexpr std::uint64_t FarText = std::uint64_t{15} << 28; // 3.75 GiB
    struct Case {
        const char* name;
        std::string head;
        std::uint64_t fileSize;
        std::uint64_t textAt; // where "Hi" is put, 0 for nowhere
        std::uint64_t needed;
    };
    // 62 is 20 for the header, 40 for the record and 2 for "Hi". Offsets count from the text data
    // at 60, so the megabyte case puts its text at 60 + 1048576, and the far case subtracts 60 to
    // land exactly on `FarText`.
    const std::vector<Case> cases = {
        {"no entries", talkTableBytes({}, "", 20), 1u << 30, 0, 20},
        {"one text after the records", talkTableBytes({{7, "", 0, 2, 0}}, "Hi", 60), 1u << 30, 0,
         62},
        {"a text a megabyte further", talkTableBytes({{7, "", 1 << 20, 2, 0}}, "", 60), 1u << 30,
         60 + (1 << 20), 62},
        {"one text at 3.75 GiB of 5 GiB",
         talkTableBytes({{7, "", static_cast<std::uint32_t>(FarText - 60), 2, 0}}, "", 60),
         std::uint64_t{5} << 30, FarText, 62},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileToRead in(c.head);
        // Lengthening the file this way leaves a hole that reads as zeros, so gigabytes of length
        // need hardly any disk space.
        ASSERT_EQ(::truncate(in.path.c_str(), static_cast<off_t>(c.fileSize)), 0);
        if (c.textAt != 0) {
            const int fd = ::open(in.path.c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::pwrite(fd, "Hi", 2, static_cast<off_t>(c.textAt)), 2);
            ::close(fd);
        }
        ASSERT_TRUE(in.file.openForReading(in.path).ok());
        const FileResult result = in.file.readInto(in.table);
        ASSERT_TRUE(result.ok()) << result.reason();
        EXPECT_EQ(in.files.bytesRead(), c.needed);
        EXPECT_EQ(in.files.openCount(), 0u);
        // The file without entries needs only 20 bytes and has no entry 0 to look at.
        if (c.needed == 62) {
            EXPECT_EQ(in.table.entryTextBytes(0), "Hi");
        }
        // The memory kept for loaded bytes must follow the size of the texts, not the distance
        // between records and text, which is a megabyte or more in two of the cases.
        EXPECT_LE(in.table.loadedBlockBytes(), 4096u);
    }
}

// The peak memory of a load of that far text, in a process of its own: what the text costs,
// not what its place does.
TEST(Reading, FarTextCostsWhatTheTextCosts) {
    constexpr std::uint64_t FarText = std::uint64_t{15} << 28;
    FileToRead in(
        talkTableBytes({{7, "", static_cast<std::uint32_t>(FarText - 60), 3, 0}}, "", 60));
    ASSERT_EQ(::truncate(in.path.c_str(), off_t{5} << 30), 0);
    {
        const int fd = ::open(in.path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "far", 3, static_cast<off_t>(FarText)), 3);
        ::close(fd);
    }
    // Reads VmHWM, the largest resident memory the process has had so far, in KiB; -1 when the
    // line cannot be found.
    auto peakKiB = [] {
        std::FILE* status = std::fopen("/proc/self/status", "r");
        long kib = -1;
        char line[256];
        while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr)
            if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1)
                break;
        if (status != nullptr)
            std::fclose(status);
        return kib;
    };
    // A peak never falls again, so in the test process an earlier, larger peak could hide what
    // this load adds. The child also fills its own copy of `in.table`, leaving the parent's alone.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        const long before = peakKiB();
        TalkTableFile file;
        const bool loaded = file.openForReading(in.path).ok() && file.readInto(in.table).ok() &&
                            in.table.entryTextBytes(0) == "far";
        // 32 * 1024 KiB is 32 MiB, far below the 3.75 GiB in front of the text, so reading or
        // reserving and touching that stretch would be noticed.
        const long grown = peakKiB() - before;
        ::_exit(!loaded ? 2 : grown < 0 || grown > 32 * 1024 ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: not loaded, 3: the peak grew by more than 32 MiB";
}

// The read itself tells how the file lays out its table, as a second look at the file would.
TEST(Reading, TheReadAlsoTellsHowTheFileLaysOutItsTable) {
    // Entry 0 is "aaa" at 3 and entry 1 is "bbb" at 0, so one entry is out of order. The texts
    // name 6 of the 57 bytes behind the records, leaving "!" and fifty "x" as 51 trailing bytes.
    // The signature has an explicit length because it contains zeros.
    const std::string bytes =
        talkTableBytes({{7, "", 3, 3, 0}, {7, "", 0, 3, 0}}, "bbbaaa!" + std::string(50, 'x'), 100,
                       std::string_view("TLK V9.9\7\0\0\0", 12));
    FileToRead in(bytes);
    ASSERT_TRUE(in.file.openForReading(in.path).ok());
    ASSERT_TRUE(in.file.readInto(in.table).ok());
    // 106 of the file's 157 bytes. The trailing ones are never read, so their number must come
    // from the file size and the records.
    EXPECT_EQ(in.files.bytesRead(), 20u + 80u + 6u); // the header, the records, the texts
    // Needs the table as it was loaded: a write moves the records' offsets, and the order seen in
    // the file would be lost.
    const TableLayout seen = layoutOf(in.file.readHeader(), in.file.readFileSize(), in.table);
    // A second look: the file's header and length as they are on disk.
    const std::string onDisk = testing::readFile(in.path);
    ASSERT_GE(onDisk.size(), HeaderSize);
    unsigned char header[HeaderSize];
    std::memcpy(header, onDisk.data(), HeaderSize);
    const TableLayout again = layoutOf(header, onDisk.size(), in.table);
    EXPECT_EQ(std::string(seen.signature.data(), 8), "TLK V9.9");
    EXPECT_EQ(seen.unusedField, 7u);
    EXPECT_EQ(seen.textDataOffset, 100u);
    EXPECT_EQ(seen.fileSize, bytes.size());
    EXPECT_EQ(seen.outOfOrder, 1u);
    EXPECT_EQ(seen.trailingBytes, 51u);
    EXPECT_FALSE(seen.asWritten(2));
    EXPECT_FALSE(again.asWritten(2));
    EXPECT_EQ(seen.signature, again.signature);
    EXPECT_EQ(seen.fileSize, again.fileSize);
    EXPECT_EQ(seen.trailingBytes, again.trailingBytes);
    EXPECT_EQ(seen.outOfOrder, again.outOfOrder);
}

// Asked to, a read and a write also hash every byte of the file as it passes through memory:
// a file in the written form is read once for it, one whose bytes the texts do not all name
// (gaps, bytes after them, texts far apart) is read whole again; the read tells the file it
// read as the read began.
TEST(Reading, AHashedReadOrWriteTellsTheHashOfEveryByteOfTheFile) {
    std::vector<OddButValid> cases = oddButValidFiles();
    const std::vector<RecordBytes> farApart = {{7, "", 0, 2, 0}, {6, "nm", 300000, 3, 0}};
    // Varied letters instead of one repeated byte, so that a stretch left out or hashed in the
    // wrong order is likely to change the result.
    std::string between(300000, '\0');
    for (std::size_t i = 0; i < between.size(); ++i)
        between[i] = static_cast<char>('a' + i % 26);
    between.replace(0, 2, "Hi");
    cases.push_back({"texts far apart, other bytes between them",
                     talkTableBytes(farApart, between + "you", TwoRecords),
                     farApart,
                     {"Hi", "you"}});
    // Here the offset 300000 in `farApart` does not count: the written form packs the texts, and
    // the file has just 20 + 80 + 5 = 105 bytes.
    cases.push_back(
        {"the written form", writtenForm(farApart, {"Hi", "you"}), farApart, {"Hi", "you"}});
    for (const OddButValid& c : cases) {
        SCOPED_TRACE(c.name);
        FileToRead in(c.file);
        // Has to be set before the read. It stays on for the reader, so the write below hashes
        // without being asked again.
        in.file.hashContent(true);
        ASSERT_TRUE(in.file.openForReading(in.path).ok());
        const FileResult loaded = in.file.readInto(in.table);
        ASSERT_TRUE(loaded.ok()) << loaded.reason();
        EXPECT_EQ(in.file.fileHash(), contentHash(c.file));
        // Compared as a `string_view`, since `==` on two `const char*` would compare addresses.
        // Only this case promises a single pass, so only here is the byte count checked.
        if (std::string_view(c.name) == "the written form") {
            EXPECT_EQ(in.files.bytesRead(), c.file.size()) << "read once";
        }
        EXPECT_EQ(in.files.openCount(), 0u);
        // The identity is compared before the write that follows, because writing changes the
        // file's modification time.
        struct stat info {};
        ASSERT_EQ(::stat(in.path.c_str(), &info), 0);
        const FileIdentity read = in.file.readIdentity();
        EXPECT_EQ(read.inode, info.st_ino);
        EXPECT_EQ(read.device, info.st_dev);
        EXPECT_EQ(read.size, info.st_size);
        EXPECT_EQ(read.modifiedSeconds, info.st_mtim.tv_sec);
        EXPECT_EQ(read.modifiedNanoseconds, info.st_mtim.tv_nsec);

        ASSERT_TRUE(in.file.openForWriting(in.path).ok());
        ASSERT_TRUE(in.file.writeFrom(in.table).ok());
        // The hash must now be that of the bytes just written, which for most of these cases
        // differ from the file that was loaded.
        EXPECT_EQ(in.file.fileHash(), contentHash(testing::readFile(in.path)));
    }

    // Unasked, nothing; and a failed read forgets the hash of the one before.
    FileToRead plain(writtenForm(farApart, {"Hi", "you"}));
    ASSERT_TRUE(plain.file.openForReading(plain.path).ok());
    ASSERT_TRUE(plain.file.readInto(plain.table).ok());
    EXPECT_EQ(plain.file.fileHash(), std::nullopt);
    plain.file.hashContent(true);
    ASSERT_TRUE(plain.file.openForReading(plain.path).ok());
    ASSERT_TRUE(plain.file.readInto(plain.table).ok());
    EXPECT_TRUE(plain.file.fileHash().has_value());
    // Eight bytes are too few for a header, so the next read is refused. The hash of the earlier
    // good read must go with it, or it would be taken for the hash of this file.
    testing::writeFile(plain.path, "TLK V3.0");
    ASSERT_TRUE(plain.file.openForReading(plain.path).ok());
    EXPECT_FALSE(plain.file.readInto(plain.table).ok());
    EXPECT_EQ(plain.file.fileHash(), std::nullopt);
}

} // namespace
} // namespace parley::talktable
