#include "shell/qt/qt_windowing.h"

#include "shell/qt/qt_dialog_window.h"
#include "shell/qt/run_ending_watch.h"

#include <QSettings>

namespace parley::shell::qt {

QtWindowing::QtWindowing() {
    // The program keeps its settings in a file of its own, which it names itself; Qt's file
    // dialog would store its own state in the user's configuration folder. Point the toolkit's
    // per-user settings below a device file, where no settings file can ever be read or
    // created.
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
    runEnding_ = std::make_unique<RunEndingWatch>();
}

QtWindowing::~QtWindowing() = default;

std::unique_ptr<DialogWindow> QtWindowing::createDialogWindow(Dialog& dialog,
                                                              const resources::DialogLayout& layout,
                                                              DialogWindow* owner) {
    return std::make_unique<QtDialogWindow>(dialog, layout, dynamic_cast<QtDialogWindow*>(owner));
}

} // namespace parley::shell::qt
