#include "shell/qt/file_dialog.h"

#include "shell/qt/file_filter.h"
#include "shell/qt/text_conversions.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace parley::shell::qt {

std::optional<std::string> runFileDialog(QWidget* owner, FileDialogMode mode,
                                         std::string_view defaultExtension, std::string_view filter,
                                         FileDialogStart start) {
    const bool save = mode == FileDialogMode::Save;
    const QString folder = fileSystemText(start.folder);
    const QString startFolder =
        !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::currentPath();
    QFileDialog dialog(owner, save ? QStringLiteral("Save As") : QStringLiteral("Open"),
                       startFolder);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Open does not insist that the file exists; the caller reports what it cannot open.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !save);
    dialog.setDefaultSuffix(fileSystemText(defaultExtension));
    const QStringList filters = qtNameFilters(filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.constFirst());
    }
    if (!start.fileName.empty())
        dialog.selectFile(fileSystemText(start.fileName));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    return fileSystemBytes(QFileInfo(chosen.constFirst()).absoluteFilePath());
}

} // namespace parley::shell::qt
