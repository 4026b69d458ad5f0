#pragma once

#include "tests/talktable/test_support.h"

#include <string>

namespace parley::testing {

// What a run of a program gave: its exit status (-1 when it did not exit) and its output.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `program` with `arguments` (words for the shell, already quoted where needed) in
// `folder`, after the shell commands `before` (such as a ulimit) in the same shell. Its output
// goes through the folder's files "stdout" and "stderr".
[[nodiscard]] Outcome runProgram(const TempFolder& folder, const std::string& program,
                                 const std::string& arguments, const std::string& before = {});

} // namespace parley::testing
