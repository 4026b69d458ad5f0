// The reference programs the X benchmarks hold the editor against, each as plain as Qt makes
// it:
//   --bare      a window with one QTreeView and nothing in it;
//   --headings  the same view showing the entry list's three column headings;
//   --anchor    a window with a QTableView over a small custom model of a talk table's rows,
//               whose Ctrl+O runs the same Qt file dialog with the same settings as the
//               editor's and then takes the same steps: "Loading PATH..." in the title, the
//               file read whole, the model reset, and the normal title on a 1 ms timer.
// The driver ends them.

#include <QAbstractTableModel>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char TitlePrefix[] = "Duskmarch Parleybook V1.1 - ";

std::uint32_t word(const std::vector<char>& bytes, std::size_t at) {
    std::uint32_t value = 0;
    if (at + 4 <= bytes.size())
        std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Rows straight from the file's bytes: records at 20 + 40i, texts where they say.
class TableModel : public QAbstractTableModel {
public:
    void load(const QString& path) {
        beginResetModel();
        bytes_.clear();
        const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (fd >= 0 && ::fstat(fd, &info) == 0 && info.st_size > 20) {
            bytes_.resize(static_cast<std::size_t>(info.st_size));
            std::size_t got = 0;
            while (got < bytes_.size()) {
                const ssize_t part = ::read(fd, bytes_.data() + got, bytes_.size() - got);
                if (part <= 0)
                    break;
                got += static_cast<std::size_t>(part);
            }
            bytes_.resize(got);
        }
        if (fd >= 0)
            ::close(fd);
        count_ = bytes_.size() >= 20 ? word(bytes_, 12) : 0;
        if (20 + std::size_t{count_} * 40 > bytes_.size())
            count_ = 0;
        textBase_ = word(bytes_, 16);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(count_);
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const std::size_t record = 20 + static_cast<std::size_t>(index.row()) * 40;
        if (index.column() == 0)
            return QString::number(index.row());
        if (index.column() == 1)
            return QString::fromLatin1(
                bytes_.data() + record + 4,
                static_cast<qsizetype>(::strnlen(bytes_.data() + record + 4, 24)));
        const std::size_t offset = std::size_t{textBase_} + word(bytes_, record + 28);
        std::size_t size = word(bytes_, record + 32);
        if (offset > bytes_.size() || size > bytes_.size() - offset)
            return {};
        size = std::min<std::size_t>(size, 260);
        return QString::fromLatin1(bytes_.data() + offset, static_cast<qsizetype>(size));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* const names[] = {"ID", "Misc name", "Text"};
        return QString::fromLatin1(names[section]);
    }

private:
    std::vector<char> bytes_;
    std::uint32_t count_ = 0;
    std::uint32_t textBase_ = 0;
};

int anchor() {
    QWidget window;
    window.setWindowTitle(QStringLiteral("Duskmarch Parleybook V1.1"));
    auto* layout = new QVBoxLayout(&window);
    auto* view = new QTableView(&window);
    TableModel model;
    view->setModel(&model);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->setColumnWidth(0, 50);
    view->setColumnWidth(1, 100);
    view->setColumnWidth(2, 400);
    layout->addWidget(view);
    window.resize(900, 400);
    QShortcut open(QKeySequence(QStringLiteral("Ctrl+O")), &window);
    QObject::connect(&open, &QShortcut::activated, [&] {
        QFileDialog dialog(&window, QStringLiteral("Open"), QDir::currentPath());
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        dialog.setDefaultSuffix(QStringLiteral("tlk"));
        dialog.setNameFilters(
            {QStringLiteral("Duskmarch TLK Files (*.tlk)"), QStringLiteral("All Files (*)")});
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        const QString path = QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
        window.setWindowTitle(QStringLiteral("Loading ") + path + QStringLiteral("..."));
        model.load(path);
        QTimer::singleShot(1, &window, [&window, path] {
            window.setWindowTitle(QString::fromLatin1(TitlePrefix) + path);
        });
    });
    window.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const char* mode = argc > 1 ? argv[1] : "--bare";
    if (std::strcmp(mode, "--anchor") == 0)
        return anchor();
    QStandardItemModel headings(0, 3);
    headings.setHorizontalHeaderLabels({"ID", "Misc name", "Text"});
    QTreeView view;
    if (std::strcmp(mode, "--headings") == 0)
        view.setModel(&headings);
    view.setWindowTitle(QStringLiteral("reference"));
    view.show();
    return QApplication::exec();
}
