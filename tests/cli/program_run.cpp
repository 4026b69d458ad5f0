/*
 * Runs a program through the shell and returns its exit status with whatever its two redirected
 * streams left in the folder's files.
 */
#include "program_run.h"

#include <cstdlib>
#include <sys/wait.h>

namespace parley::testing {

Outcome runProgram(const TempFolder& folder, const std::string& program,
                   const std::string& arguments, const std::string& before) {
    // `before` is joined straight onto the program's name, so it must end with its own separator,
    // as in "ulimit -f 8; ".
    const std::string command = "cd " + folder.path() + " && " + before + program + " " +
                                arguments + " >" + folder.file("stdout") + " 2>" +
                                folder.file("stderr");
    const int status = std::system(command.c_str());
    Outcome run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile(folder.file("stdout"));
    run.err = readFile(folder.file("stderr"));
    return run;
}

} // namespace parley::testing
