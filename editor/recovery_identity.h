#pragma once

#include "editor/recovery_record.h"
#include "editor/recovery_texts.h"

#include <optional>
#include <string>

namespace parley::talktable {
class FileSystem;
}

namespace parley::editor {

// The file's identity now: its place, time and size, and the hash of its bytes. Nothing when
// it cannot be read.
[[nodiscard]] std::optional<FileFingerprint> fileFingerprint(talktable::FileSystem& files,
                                                             const std::string& path);
// Whether the file at `path` is still the one `recorded` describes. The same place, time and
// size are taken as the same file; otherwise its bytes decide.
[[nodiscard]] FileOnDisk compareWithDisk(talktable::FileSystem& files, const std::string& path,
                                         const std::optional<FileFingerprint>& recorded);

} // namespace parley::editor
