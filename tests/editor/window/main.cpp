#include "tests/support/gui_harness.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    // The program's start-up, which some tests run, keeps its settings and recovery copies where
    // XDG_CONFIG_HOME and XDG_STATE_HOME say: here, folders of this run's own, removed at its
    // end, so that neither the user's nor another run's copies come into a test.
    const QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "cannot make a folder for the settings and recovery copies\n");
        return 1;
    }
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
        const QString folder = home.filePath(QString::fromLatin1(variable));
        if (!QDir().mkpath(folder) || ::setenv(variable, qPrintable(folder), 1) != 0) {
            std::fprintf(stderr, "cannot make the folder for %s\n", variable);
            return 1;
        }
    }
    return parley::testing::runGuiTests(argc, argv);
}
