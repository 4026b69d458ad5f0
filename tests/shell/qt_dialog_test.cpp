/*
 * Runs a dialog whose body clicks a button that does not end it, and checks that the run still
 * comes back with the cancel code and leaves no top-level widget behind.
 */
#include "tests/support/gui_harness.h"

#include "shell/dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace parley::shell {
namespace {

using testing::control;
using testing::runDialog;

// Overrides nothing, so the click meets only the handling that Dialog itself provides.
class PlainDialog final : public Dialog {
public:
    explicit PlainDialog(int layout) : Dialog(layout) {}
};

TEST(QtDialog, HarnessCancelsADialogLeftRunning) {
    PlainDialog dialog(130);
    const int code = runDialog(dialog, [](QWidget* window) {
        auto* edit = control<QLineEdit>(window, 1007);
        ASSERT_NE(edit, nullptr);
        auto* ok = control<QPushButton>(window, 1004);
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(code, IdCancel); // 1004 is not id 1: the harness cancels
    EXPECT_TRUE(testing::noTopLevelWidgetsLeft());
}

} // namespace
} // namespace parley::shell
