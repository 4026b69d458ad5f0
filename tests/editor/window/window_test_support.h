#pragma once

// Shared by the main-window tests: talk-table fixtures built in code, a log of title changes
// and small readers of the real widgets.

#include "tests/support/gui_harness.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

class QAbstractItemView;
class QWidget;

namespace parley::testing {

// A byte string of the tests as a QString (UTF-8).
inline QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// One entry of a fixture file. miscName gives the raw bytes of the 24-byte area (padded with
// zeros), text the stringSize bytes of the text, zero bytes included.
struct FixtureEntry {
    std::string miscName;
    std::string text;
};

// A consistent "TLK V3.0" file of these entries, texts back to back in entry order.
[[nodiscard]] std::string talkTableBytes(const std::vector<FixtureEntry>& entries);
void writeFileBytes(const std::string& path, const std::string& bytes);
[[nodiscard]] std::string readFileBytes(const std::string& path);
[[nodiscard]] bool fileExists(const std::string& path);

// Every title change of one window, with the time it happened.
class TitleLog : public QObject {
public:
    struct Change {
        QString title;
        qint64 atMs;
    };

    explicit TitleLog(QWidget* window);
    ~TitleLog() override;

    [[nodiscard]] const std::vector<Change>& changes() const noexcept { return changes_; }
    [[nodiscard]] QStringList titles() const;
    [[nodiscard]] qint64 nowMs() const { return clock_.elapsed(); }
    void clear() { changes_.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    QElapsedTimer clock_;
    std::vector<Change> changes_;
};

// While it lives, any modal window that opens above `window` fails the test and is closed:
// for actions that must not ask anything.
class NoModalGuard {
public:
    explicit NoModalGuard(QWidget* window);
    ~NoModalGuard();
    NoModalGuard(const NoModalGuard&) = delete;
    NoModalGuard& operator=(const NoModalGuard&) = delete;

private:
    QTimer poll_;
};

// How many timers of a running window are pending (the title timer is the main window's one).
[[nodiscard]] int pendingTimers(QWidget* window);

// The entry list of a running main window and what its rows show.
[[nodiscard]] QAbstractItemView* entryView(QWidget* window);
[[nodiscard]] int rowCount(QWidget* window);
[[nodiscard]] QString cellText(QWidget* window, int row, int column);
// All rows as "cell0|cell1|cell2".
[[nodiscard]] QStringList rowTexts(QWidget* window);

} // namespace parley::testing
