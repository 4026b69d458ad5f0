#include "editor/recovery_identity.h"

#include "tests/talktable/memory_file_system.h"

#include <gtest/gtest.h>

namespace parley::editor {
namespace {

using testing::MemoryFileSystem;

// Whether the file on disk is still the one a copy was made from, as the question's second
// line tells it.
TEST(RecoveryIdentity, TheBytesDecideWhenTheFileWasTouched) {
    MemoryFileSystem files;
    files.setFile("/x.tlk", "original");
    const std::optional<FileFingerprint> recorded = fileFingerprint(files, "/x.tlk");
    ASSERT_TRUE(recorded.has_value());
    EXPECT_EQ(recorded->size, 8u);
    EXPECT_EQ(recorded->hash, contentHash("original"));

    EXPECT_EQ(compareWithDisk(files, "/x.tlk", recorded), FileOnDisk::AsRecorded);
    // Written again with the same bytes: another time, the same file for the copy.
    files.setFile("/x.tlk", "original");
    EXPECT_EQ(compareWithDisk(files, "/x.tlk", recorded), FileOnDisk::AsRecorded);
    // Other bytes of the same length.
    files.setFile("/x.tlk", "ORIGINAL");
    EXPECT_EQ(compareWithDisk(files, "/x.tlk", recorded), FileOnDisk::Changed);
    ASSERT_EQ(files.unlink("/x.tlk"), 0);
    EXPECT_EQ(compareWithDisk(files, "/x.tlk", recorded), FileOnDisk::Missing);
    // A table whose file did not exist yet: still none is as recorded, one now is not.
    EXPECT_EQ(compareWithDisk(files, "/x.tlk", std::nullopt), FileOnDisk::AsRecorded);
    files.setFile("/x.tlk", "new");
    EXPECT_EQ(compareWithDisk(files, "/x.tlk", std::nullopt), FileOnDisk::Changed);
}

} // namespace
} // namespace parley::editor
