/*
 * Runs a modal Open or Save box and hands back one path as file-system bytes, or nothing when the
 * user backs out or no file was chosen. runFileDialog sets the box up before exec blocks: mode and
 * options, then the name filters made by qtFileTypes, then the history and the offered file name.
 * showTypeNames comes after the filters are in place because it rewrites the labels of the entries
 * they create.
 */
#include "shell/qt/file_dialog.h"

#include "shell/qt/file_filter.h"
#include "shell/qt/text_conversions.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace parley::shell::qt {
namespace {

// Qt's dialog lists the name filters themselves; each entry is relabelled with the name its
// type is shown under, while the matching keeps the filter behind it.
void showTypeNames(QFileDialog& dialog, const std::vector<FileType>& types) {
    // The combo box is found by the object name Qt gives it inside its own dialog; without it, the
    // entries simply keep the labels they have.
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    if (combo == nullptr)
        return;
    // The smaller count bounds the loop, so neither a combo item nor a type is addressed past its
    // end.
    const int count = std::min(combo->count(), static_cast<int>(types.size()));
    for (int i = 0; i < count; ++i)
        combo->setItemText(i, types[static_cast<std::size_t>(i)].shown);
}

} // namespace

std::optional<std::string> runFileDialog(QWidget* owner, FileDialogMode mode,
                                         std::string_view defaultExtension, std::string_view filter,
                                         FileDialogStart start) {
    const bool save = mode == FileDialogMode::Save;
    const QString folder = fileSystemText(start.folder);
    const QString startFolder =
        !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::currentPath();
    QFileDialog dialog(owner, save ? QStringLiteral("Save As") : QStringLiteral("Open"),
                       startFolder);
    // showTypeNames depends on this: a dialog drawn by the desktop shows no Qt combo box to
    // relabel.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Open does not insist that the file exists; the caller reports what it cannot open.
    dialog.setFileMode(QFileDialog::AnyFile);
    // Choosing an existing file asks for confirmation when saving; opening overwrites nothing, so
    // it does not ask.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !save);
    dialog.setDefaultSuffix(fileSystemText(defaultExtension));
    const std::vector<FileType> types = qtFileTypes(filter);
    if (!types.empty()) {
        QStringList nameFilters;
        for (const FileType& type : types)
            nameFilters.append(type.nameFilter);
        dialog.setNameFilters(nameFilters);
        dialog.selectNameFilter(nameFilters.constFirst());
        showTypeNames(dialog, types);
    }
    if (!start.history.empty()) {
        QStringList history;
        for (const std::string& visited : start.history)
            history.append(fileSystemText(visited));
        dialog.setHistory(history);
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
