// The New gap fill and the Delete of many entries in the running main window, against the
// list rebuild of the same count. Each must stay linear: the 120000 figure within 5x of the
// 30000 one, and within 2x of the rebuild of as many rows.
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise, e.g.:
//   bench_editor_entries --benchmark_repetitions=5

#include "bench/support/benchmark_table.h"
#include "editor/main_dialog.h"
#include "shell/qt/qt_windowing.h"
#include "shell/windowing.h"
#include "talktable/entry_table.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using parley::editor::MainDialog;
using parley::talktable::EntryTable;
using Clock = std::chrono::steady_clock;

EntryTable* table = nullptr;
MainDialog* mainDialog = nullptr;

// Every measured time in milliseconds, by operation and count, for the ratios at the end.
std::map<std::string, std::map<std::int64_t, std::vector<double>>> measured;

QWidget* control(QWidget* window, int id) {
    return window->findChild<QWidget*>(QStringLiteral("control-%1").arg(id));
}

void click(QWidget* window, int id) {
    if (auto* button = qobject_cast<QAbstractButton*>(control(window, id)))
        button->click();
}

// While it lives, answers each nested dialog as soon as it runs: the number prompt with
// `number`, the entry editor with OK, the question with Yes.
class Answerer {
public:
    explicit Answerer(std::uint32_t number) : number_(QString::number(number)) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start();
    }

private:
    void answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible())
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                yes->click();
        } else if (modal->objectName() == "layout-130") {
            if (auto* field = qobject_cast<QLineEdit*>(control(modal, 1007)))
                field->setText(number_);
            click(modal, 1004);
        } else if (modal->objectName() == "layout-129") {
            click(modal, 1004);
        }
    }

    QString number_;
    QTimer timer_;
};

void emptyTable() {
    while (table->entryCount() > 0)
        table->removeLastEntry();
    mainDialog->rebuildEntryList();
}

void fillTable(std::uint32_t count) {
    emptyTable();
    parley::bench::fillBenchmarkTable(*table, count);
    mainDialog->rebuildEntryList();
    QCoreApplication::processEvents();
}

// Times `work` up to the moment `done` holds, handling the window's events meanwhile.
double timeUntil(const std::function<void()>& work, const std::function<bool()>& done) {
    const Clock::time_point start = Clock::now();
    work();
    do
        QCoreApplication::processEvents();
    while (!done());
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void record(benchmark::State& state, const char* name, double milliseconds) {
    state.SetIterationTime(milliseconds / 1000.0);
    measured[name][state.range(0)].push_back(milliseconds);
}

// New with the last number of `count` entries on an empty table: the gap filled with blank
// entries and number-only rows, then the editor answered at once.
void NewGapFill(benchmark::State& state) {
    const auto count = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        emptyTable();
        QCoreApplication::processEvents();
        const Answerer answerer(count - 1);
        const double ms = timeUntil([] { mainDialog->newCommand(); },
                                    [] { return mainDialog->controlVisible(1000); });
        if (table->entryCount() != count)
            state.SkipWithError("New did not fill the table");
        record(state, "new_gap_fill", ms);
    }
}

// Delete of all `count` entries, answered Yes, until the normal title is back.
void DeleteAll(benchmark::State& state) {
    const auto count = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        fillTable(count);
        const Answerer answerer(count);
        const std::string normal = mainDialog->normalTitle();
        const double ms = timeUntil([] { mainDialog->deleteCommand(); },
                                    [&] { return mainDialog->title() == normal; });
        if (table->entryCount() != 0)
            state.SkipWithError("Delete did not empty the table");
        record(state, "delete_all", ms);
    }
}

// The list rebuild of `count` entries, the reference for both.
void RebuildList(benchmark::State& state) {
    const auto count = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        fillTable(count);
        const double ms = timeUntil([] { mainDialog->rebuildEntryList(); },
                                    [] { return mainDialog->controlVisible(1000); });
        record(state, "rebuild_list", ms);
    }
}

void counts(benchmark::internal::Benchmark* b) {
    b->Arg(30000)->Arg(60000)->Arg(120000);
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK(RebuildList)->Apply(counts);
BENCHMARK(NewGapFill)->Apply(counts);
BENCHMARK(DeleteAll)->Apply(counts);

double median(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

void printRatios() {
    std::printf("\nMedians (ms) and ratios, measured in this run:\n");
    std::printf("%-14s %10s %10s %10s %14s %14s\n", "operation", "30000", "60000", "120000",
                "120000/30000", "vs rebuild");
    const auto rebuild = median(measured["rebuild_list"][120000]);
    for (const char* name : {"rebuild_list", "new_gap_fill", "delete_all"}) {
        auto& byCount = measured[name];
        const double small = median(byCount[30000]);
        const double large = median(byCount[120000]);
        std::printf("%-14s %10.1f %10.1f %10.1f %14.2f %14.2f\n", name, small,
                    median(byCount[60000]), large, small > 0 ? large / small : 0.0,
                    rebuild > 0 ? large / rebuild : 0.0);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    parley::shell::qt::QtWindowing windowing;
    parley::shell::Windowing::install(&windowing);
    benchmark::Initialize(&argc, argv);

    EntryTable entries;
    MainDialog window(entries);
    table = &entries;
    mainDialog = &window;
    // The benchmarks need the running window: its list exists only while it runs.
    QTimer::singleShot(0, [&] {
        benchmark::RunSpecifiedBenchmarks();
        window.endDialog(0);
    });
    window.runModal();
    benchmark::Shutdown();
    parley::shell::Windowing::install(nullptr);
    printRatios();
    return 0;
}
