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
[[nodiscard]] std::optional<FileIdentity> fileIdentity(talktable::FileSystem& files,
                                                       const std::string& path);
// The identity of a file just written with exactly `bytes` (a Save): its bytes are not read
// again.
[[nodiscard]] std::optional<FileIdentity>
savedFileIdentity(talktable::FileSystem& files, const std::string& path, std::uint64_t hash);

// Whether the file at `path` is still the one `recorded` describes. The same place, time and
// size are taken as the same file; otherwise its bytes decide.
[[nodiscard]] FileOnDisk compareWithDisk(talktable::FileSystem& files, const std::string& path,
                                         const std::optional<FileIdentity>& recorded);

} // namespace parley::editor
