/*
 * Runs the tests through the GUI harness, returning its result.
 */
#include "tests/support/gui_harness.h"

int main(int argc, char** argv) {
    return parley::testing::runGuiTests(argc, argv);
}
