// The GUI harness itself: a fault in a test must fail it and let the run go on, never hang.
#include "tests/shell/test_dialog.h"
#include "tests/support/gui_harness.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace parley::shell {
namespace {

using testdialogs::RecordingDialog;
using testing::runDialog;

// Counts the failures reported inside `run` instead of failing the test.
int failuresWhile(const std::function<void()>& run, std::string* messages = nullptr) {
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        run();
    }
    int failures = 0;
    for (int i = 0; i < results.size(); ++i) {
        failures += results.GetTestPartResult(i).failed() ? 1 : 0;
        if (messages != nullptr)
            *messages += results.GetTestPartResult(i).message();
    }
    return failures;
}

TEST(GuiHarness, AWindowThatNeverAppearsFailsAndClosesTheModals) {
    RecordingDialog dialog(130);
    int code = -1;
    std::string messages;
    const int failures = failuresWhile(
        [&] {
            code = runDialog(dialog, [](QWidget*) {
                testing::whenActive(
                    testing::isMessageBox(), [](QWidget*) {}, 200);
                QTest::qWait(1000); // the message box never comes
            });
        },
        &messages);
    EXPECT_EQ(failures, 1) << messages;
    EXPECT_NE(messages.find("did not become active"), std::string::npos) << messages;
    EXPECT_EQ(code, testing::ClosedByHarness) << "closed by the failure path";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(GuiHarness, TheSoftWatchdogEndsAHangingNestedModal) {
    RecordingDialog dialog(102);
    int answer = -1;
    dialog.onButton = [&](RecordingDialog& d, int) {
        answer = d.messageBox("nobody answers", "Test", MessageExclamationYesNo);
    };
    std::string messages;
    const int failures = failuresWhile(
        [&] {
            runDialog(
                dialog,
                [](QWidget* window) {
                    QTest::mouseClick(testing::control<QPushButton>(window, 1001), Qt::LeftButton);
                },
                300);
        },
        &messages);
    EXPECT_GE(failures, 1) << messages;
    EXPECT_NE(messages.find("soft watchdog"), std::string::npos) << messages;
    EXPECT_EQ(answer, AnswerNo) << "a closed Yes/No box answers No";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(testing::noTopLevelWidgetsLeft());
}

// Run on their own by CTest, which expects them to fail in the harness's words: a watch for a
// modal window or a popup menu left waiting at the end of a test, and a test that blocks the
// event loop past the hard limit.
TEST(GuiHarness, DISABLED_LeavesAWatchPending) {
    testing::whenActive(testing::isMessageBox(), [](QWidget*) {});
}

TEST(GuiHarness, DISABLED_LeavesAPopupWatchPending) {
    testing::whenPopupMenu([](QMenu*) {});
}

TEST(GuiHarness, DISABLED_BlocksTheEventLoop) {
    std::this_thread::sleep_for(std::chrono::seconds(30));
}

TEST(GuiHarness, RunDialogCancelsADialogTheBodyLeftRunning) {
    RecordingDialog dialog(129);
    QString seen;
    const int code = runDialog(dialog, [&](QWidget* window) { seen = window->objectName(); });
    EXPECT_EQ(code, IdCancel);
    EXPECT_EQ(dialog.cancels, 1);
    EXPECT_EQ(seen, QStringLiteral("layout-129")) << "the body gets the dialog's own window";
}

TEST(GuiHarness, RunDialogLeavesADialogTheBodyEndedAlone) {
    RecordingDialog dialog(129);
    const int code = runDialog(dialog, [&](QWidget*) { dialog.endDialog(7); });
    EXPECT_EQ(code, 7);
    EXPECT_EQ(dialog.cancels, 0);
}

} // namespace
} // namespace parley::shell
