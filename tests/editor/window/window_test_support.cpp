/*
 * Builds talk-table files in memory, moves bytes to and from disk, and observes a live window for
 * the tests. The window helpers find the entry list by its control id and read its model, so they
 * see the data the view shows without depending on scrolling. The title log and the modal guard
 * work through Qt events and a timer, so they notice something only while events are being
 * processed.
 */
#include "tests/editor/window/window_test_support.h"

#include "editor/main_dialog.h"
#include "tests/support/gui_harness.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace parley::testing {
namespace {

// Lowest byte first, whatever the host's byte order: 100 becomes 64 00 00 00 in hex.
void appendU32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFFu));
}

} // namespace

std::string talkTableBytes(const std::vector<FixtureEntry>& entries) {
    const auto count = static_cast<std::uint32_t>(entries.size());
    std::string out = "TLK V3.0";
    appendU32(out, 0);
    appendU32(out, count);
    // The texts start after the 20-byte header (8 for the signature, three numbers of 4) and 40
    // bytes per entry (24 for the name, four numbers of 4). Two entries give 100.
    appendU32(out, 20 + 40 * count);
    std::uint32_t offset = 0;
    for (const FixtureEntry& entry : entries) {
        appendU32(out, entry.miscName.empty() || entry.miscName[0] == '\0' ? 7 : 6);
        // Longer names are cut to 24 bytes and shorter ones padded, which keeps each entry at 40
        // bytes.
        std::string name = entry.miscName.substr(0, 24);
        name.resize(24, '\0');
        out += name;
        const auto size = static_cast<std::uint32_t>(entry.text.size());
        // Offsets count from the start of the texts, not of the file: "one" and "two" get 0 and 3.
        appendU32(out, offset);
        appendU32(out, size);
        appendU32(out, 0);
        offset += size;
    }
    for (const FixtureEntry& entry : entries)
        out += entry.text;
    return out;
}

void writeFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

std::string readFileBytes(const std::string& path) {
    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool fileExists(const std::string& path) {
    return std::ifstream(path).good();
}

TitleLog::TitleLog(QWidget* window) : window_(window) {
    clock_.start();
    window_->installEventFilter(this);
}

TitleLog::~TitleLog() {
    window_->removeEventFilter(this);
}

QStringList TitleLog::titles() const {
    QStringList all;
    for (const Change& change : changes_)
        all << change.title;
    return all;
}

bool TitleLog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::WindowTitleChange)
        changes_.push_back({window_->windowTitle(), clock_.elapsed()});
    // False lets the event go on to the window.
    return false;
}

NoModalGuard::NoModalGuard(QWidget* window) {
    poll_.setInterval(10);
    QObject::connect(&poll_, &QTimer::timeout, [window] {
        QWidget* modal = QApplication::activeModalWidget();
        // The watched window may be modal itself, so it is left out.
        if (modal != nullptr && modal != window) {
            ADD_FAILURE() << "an unexpected modal window opened: "
                          << modal->windowTitle().toStdString();
            closeAllModals();
        }
    });
    poll_.start();
}

NoModalGuard::~NoModalGuard() {
    poll_.stop();
}

int pendingTimers(QWidget* window) {
    int pending = 0;
    for (const QTimer* timer : window->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        pending += timer->isActive() ? 1 : 0;
    return pending;
}

QAbstractItemView* entryView(QWidget* window) {
    return control<QAbstractItemView>(window, editor::EntryListId);
}

int rowCount(QWidget* window) {
    QAbstractItemView* view = entryView(window);
    // -1 tells a missing list from an empty one, and makes rowTexts() skip its loop, so cellText()
    // is not reached without a view.
    return view == nullptr ? -1 : view->model()->rowCount();
}

QString cellText(QWidget* window, int row, int column) {
    const QAbstractItemModel* model = entryView(window)->model();
    return model->data(model->index(row, column), Qt::DisplayRole).toString();
}

QStringList rowTexts(QWidget* window) {
    QStringList rows;
    const int count = rowCount(window);
    for (int row = 0; row < count; ++row)
        rows << cellText(window, row, 0) + "|" + cellText(window, row, 1) + "|" +
                    cellText(window, row, 2);
    return rows;
}

} // namespace parley::testing
