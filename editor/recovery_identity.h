#pragma once

#include "editor/recovery_record.h"
#include "editor/recovery_texts.h"

#include <optional>
#include <string>

namespace parley::talktable {
class FileSystem;
struct FileIdentity;
} // namespace parley::talktable

namespace parley::editor {

// The file's identity now: its place, time and size, and the hash of its bytes. Nothing when
// it cannot be read.
[[nodiscard]] std::optional<FileFingerprint> fileFingerprint(talktable::FileSystem& files,
                                                             const std::string& path);
// A file's identity as a look at it found it, with the hash of its bytes.
[[nodiscard]] FileFingerprint fingerprintOf(const talktable::FileIdentity& identity,
                                            std::uint64_t hash) noexcept;
// Whether the file at `path` is still the one `recorded` describes. The same place, time and
// size are taken as the same file; otherwise its bytes decide.
[[nodiscard]] FileOnDisk compareWithDisk(talktable::FileSystem& files, const std::string& path,
                                         const std::optional<FileFingerprint>& recorded);

} // namespace parley::editor
