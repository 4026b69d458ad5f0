// One keystroke in the entry editor on a text of 65535 bytes (lines of about 70 characters, a
// placeholder or two in each), from the key press to the text box painted, in the running
// window:
//   KeyChecked:   the entry has an original whose every <CUSTOM0> is a <CUSTOM1>, so each key
//                 checks the whole text and lists thousands of differing placeholders;
//   KeyAgreeing:  its original has other words and the same placeholders and line breaks, as
//                 most translated entries do: nothing to list;
//   KeyUnchecked: the same text and editor layout on an entry past the original's end, which
//                 nothing is checked against.
// Each checked key must stay within one frame at 60 Hz (16 ms); their ratios to the unchecked
// one are printed.
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise, e.g.:
//   bench_editor_checks --benchmark_repetitions=21 (fifteen, interleaved, by default)

#include "bench/support/editor_drive.h"
#include "bench/support/event_wait.h"
#include "bench/support/median_reporter.h"
#include "bench/support/temp_folder.h"
#include "bench/support/window_benchmarks.h"
#include "editor/entry_edit_dialog.h"
#include "editor/main_dialog.h"
#include "shell/qt/qt_dialog_window.h"
#include "shell/qt/qt_windowing.h"
#include "shell/windowing.h"
#include "talktable/code_page.h"
#include "talktable/entry_table.h"
#include "talktable/talk_table_file.h"
#include "tests/support/paint_counter.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

using parley::editor::MainDialog;
using parley::talktable::EntryTable;
using Clock = std::chrono::steady_clock;
using parley::bench::GiveUpMs;

constexpr std::size_t TextBytes = 65535;
constexpr double FrameMs = 16.0;

MainDialog* mainDialog = nullptr;

std::string longText(const std::string& token, const std::string& verb = "Take") {
    const std::string line =
        verb + " " + token + " to the gate, <FullName>, and wait for the bell.";
    std::string text;
    while (text.size() + line.size() + 1 <= TextBytes)
        text += line + "\n";
    text.append(TextBytes - text.size(), '.');
    return text;
}

// Opens the editor on `entry` and times keys typed at the end of its text, each to the box's
// next paint; Esc leaves it, unchanged.
void typing(benchmark::State& state, std::uint32_t entry) {
    bool ran = false;
    QTimer::singleShot(0, [&] {
        QWidget* editor = nullptr;
        if (!parley::bench::processUntil(
                [&] {
                    editor = QApplication::activeModalWidget();
                    return editor != nullptr &&
                           editor->objectName() ==
                               QStringLiteral("layout-%1")
                                   .arg(parley::editor::EntryEditOriginalLayout);
                },
                GiveUpMs)) {
            state.SkipWithError("the entry editor did not open");
            return;
        }
        auto* box = qobject_cast<QPlainTextEdit*>(
            parley::bench::control(editor, parley::editor::EntryTextBoxId));
        QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
        parley::bench::processUntil([] { return false; }, 30);
        ran = true;
        for (auto _ : state) {
            parley::testing::PaintCounter paints(box->viewport());
            const Clock::time_point start = Clock::now();
            QTest::keyClick(box, 'x');
            const bool painted =
                parley::bench::processUntil([&] { return paints.paints > 0; }, GiveUpMs);
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (!painted) {
                state.SkipWithError("the text box did not paint");
                break;
            }
            state.SetIterationTime(ms / 1000.0);
        }
        QTest::keyClick(editor, Qt::Key_Escape);
    });
    mainDialog->editEntry(entry);
    if (!ran)
        state.SkipWithError("no key was typed");
}

void KeyChecked(benchmark::State& state) {
    typing(state, 0);
}
void KeyAgreeing(benchmark::State& state) {
    typing(state, 1);
}
void KeyUnchecked(benchmark::State& state) {
    typing(state, 2);
}

void timed(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
}

BENCHMARK(KeyChecked)->Apply(timed);
BENCHMARK(KeyAgreeing)->Apply(timed);
BENCHMARK(KeyUnchecked)->Apply(timed);

bool writeOriginal(const std::string& path) {
    EntryTable original;
    original.appendBlankEntry();
    original.setEntryText(0, longText("<CUSTOM1>"));
    original.appendBlankEntry();
    original.setEntryText(1, longText("<CUSTOM0>", "Bring"));
    parley::talktable::TalkTableFile file;
    return file.openForWriting(path.c_str()).ok() && file.writeFrom(original).ok();
}

} // namespace

int main(int argc, char** argv) {
    const parley::bench::WindowBenchmarks start(argc, argv, 15);
    if (!start.ok())
        return 1;
    const parley::bench::TempFolder folder("bench-editor-checks");
    if (!folder.ok() || !writeOriginal(folder.file("original.tlk"))) {
        std::fputs("bench_editor_checks: cannot write the original\n", stderr);
        return 1;
    }
    QApplication::setQuitOnLastWindowClosed(false);
    parley::shell::qt::QtWindowing windowing;
    parley::shell::Windowing::install(&windowing);
    parley::bench::MedianReporter reporter;

    EntryTable entries;
    MainDialog main(entries);
    mainDialog = &main;
    bool opened = false;
    QTimer::singleShot(0, [&] {
        for (std::uint32_t i = 0; i < 3; ++i) {
            entries.appendBlankEntry();
            entries.setEntryText(i, longText("<CUSTOM0>"));
        }
        main.entryList().rebuild();
        opened = main.openOriginal(folder.file("original.tlk"),
                                   parley::talktable::CodePage::Windows1252);
        if (opened)
            benchmark::RunSpecifiedBenchmarks(&reporter);
        main.endDialog(0);
    });
    main.runModal();
    benchmark::Shutdown();
    parley::shell::Windowing::install(nullptr);
    if (!opened) {
        std::fputs("bench_editor_checks: the original did not open\n", stderr);
        return 1;
    }

    bool ok = parley::bench::printRatio(reporter, "a key, thousands of findings, to unchecked",
                                        "KeyChecked", "KeyUnchecked", 0);
    ok &= parley::bench::printRatio(reporter, "a key, all agreeing, to unchecked", "KeyAgreeing",
                                    "KeyUnchecked", 0);
    for (const char* name : {"KeyChecked", "KeyAgreeing"}) {
        if (const std::optional<double> median = reporter.median(name)) {
            const bool within = *median <= FrameMs;
            std::printf("%-12s %.2f ms against one frame (%.0f ms): %s\n", name, *median, FrameMs,
                        within ? "within" : "OVER");
            ok &= within;
        }
    }
    return ok ? 0 : 1;
}
