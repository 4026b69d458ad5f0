#pragma once

namespace parley::talktable {

// A write past the process's file-size limit (RLIMIT_FSIZE) raises SIGXFSZ, which ends the
// program by default and takes the unsaved table with it. Ignored, the write fails with EFBIG
// instead and the save reports it like any other failure. Call once, early in main().
void ignoreFileSizeSignal() noexcept;

} // namespace parley::talktable
