#pragma once

#include <string>
#include <vector>

namespace parley::tlktool {

// Refuses (Failure "x.tlk is the input; the output would replace it") an output that is one
// of the inputs: the same file by device and inode, whatever name, symbolic or hard link leads
// to it. "-" is standard output for `output` and standard input among `inputs`; an output that
// does not exist yet, or an input that cannot be looked at (its own reading says why), is
// never the same file.
void refuseOutputOverInput(const std::string& output, const std::vector<std::string>& inputs);

} // namespace parley::tlktool
