// Files dragged from outside onto the main window, through the window's own drag-and-drop
// event handling (the events the platform hands a window during a drag). What the editor does
// with what was dropped is proven on the toolkit-free shell (tests/editor/commands).

#include "tests/editor/window/main_window_fixture.h"

#include <QAbstractItemView>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <memory>
#include <string>
#include <vector>

namespace parley::testing {
namespace {

// What became of a drag: whether the window took it on entering and on the drop, and with
// which action (never a move: the source would delete the file).
struct DragResult {
    bool enterAccepted = false;
    bool dropAccepted = false;
    Qt::DropAction dropAction = Qt::IgnoreAction;
};

// Drags `data` over the entry list of the main window and drops it there, as the platform
// does: enter, move, then drop (or leave when the window refused the drag).
DragResult dragOnto(QWidget* window, const QMimeData& data,
                    Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) {
    QWindow* handle = window->windowHandle();
    DragResult result;
    if (handle == nullptr) {
        ADD_FAILURE() << "the main window has no window";
        return result;
    }
    const QAbstractItemView* view = entryView(window);
    const QPoint at =
        view != nullptr ? view->mapTo(window, view->rect().center()) : window->rect().center();
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &enter);
    result.enterAccepted = enter.isAccepted();
    if (!result.enterAccepted) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(handle, &leave);
        return result;
    }
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &move);
    QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &drop);
    result.dropAccepted = drop.isAccepted();
    result.dropAction = drop.dropAction();
    return result;
}

std::unique_ptr<QMimeData> urls(const QList<QUrl>& list) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(list);
    return data;
}

using DropTest = SmallTableTest;

TEST_F(DropTest, OneDroppedFileOpensAsOpenDoes) {
    run([&](QWidget* window) {
        TitleLog log(window);
        const auto data = urls({QUrl::fromLocalFile(q(small))});
        const DragResult result = dragOnto(window, *data);
        EXPECT_TRUE(result.enterAccepted);
        EXPECT_TRUE(result.dropAccepted);
        EXPECT_EQ(result.dropAction, Qt::CopyAction);
        ASSERT_TRUE(waitFor([&] { return window->windowTitle() == normalTitleFor(small); }))
            << window->windowTitle().toStdString();
        EXPECT_EQ(rowTexts(window), SmallRows);
        EXPECT_EQ(dialog->currentPath(), small);
        EXPECT_EQ(log.titles(),
                  QStringList({q("Loading " + small + "..."), normalTitleFor(small)}));
        EXPECT_EQ(readFileBytes(small), talkTableBytes(SmallTable)) << "the file stays";
    });
}

TEST_F(DropTest, SeveralFilesOrAFileElsewhereOpenNothingAndSayWhy) {
    const std::string other = path("other.tlk");
    writeFileBytes(other, talkTableBytes({{"x", "other"}}));
    struct Case {
        const char* what;
        QList<QUrl> dropped;
        QString message;
    };
    const std::vector<Case> cases{
        {"two files",
         {QUrl::fromLocalFile(q(small)), QUrl::fromLocalFile(q(other))},
         "one file at a time"},
        {"a file and a web address",
         {QUrl::fromLocalFile(q(small)), QUrl("https://example.org/a.tlk")},
         "one file at a time"},
        {"a web address", {QUrl("https://example.org/a.tlk")}, "https://example.org/a.tlk"},
        {"a file on another computer",
         {QUrl("file://far-away-host/srv/a.tlk")},
         "file://far-away-host/srv/a.tlk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useFileSystem(nullptr);
        run([&](QWidget* window) {
            TitleLog log(window);
            QString told;
            whenActive(isMessageBox(), [&](QWidget* box) {
                EXPECT_EQ(box->windowTitle(), "Error");
                told = messageBoxText(box);
                answerMessageBox(box, shell::AnswerOk);
            });
            const auto data = urls(c.dropped);
            EXPECT_TRUE(dragOnto(window, *data).dropAccepted);
            ASSERT_TRUE(waitFor([&] { return !told.isEmpty(); }));
            EXPECT_TRUE(told.contains(c.message)) << told.toStdString();
            QTest::qWait(30);
            EXPECT_TRUE(log.titles().isEmpty()) << log.titles().join(" / ").toStdString();
            EXPECT_EQ(window->windowTitle(), FirstTitle);
            EXPECT_EQ(rowCount(window), 0);
            EXPECT_TRUE(dialog->currentPath().empty());
        });
    }
}

TEST_F(DropTest, DragsThatAreNoFilesOrOnlyMovesAreNotTaken) {
    run([&](QWidget* window) {
        NoModalGuard guard(window);
        QMimeData text;
        text.setText(q(small));
        EXPECT_FALSE(dragOnto(window, text).enterAccepted);

        // Taking a move would let the source delete the file.
        const auto file = urls({QUrl::fromLocalFile(q(small))});
        EXPECT_FALSE(dragOnto(window, *file, Qt::MoveAction).enterAccepted);

        QTest::qWait(30);
        EXPECT_EQ(window->windowTitle(), FirstTitle);
        EXPECT_TRUE(dialog->currentPath().empty());
        EXPECT_EQ(readFileBytes(small), talkTableBytes(SmallTable));
    });
}

TEST_F(DropTest, NothingIsTakenWhileAnotherDialogRunsAboveTheMainWindow) {
    const std::string other = path("other.tlk");
    writeFileBytes(other, talkTableBytes({{"x", "other"}}));
    run([&](QWidget* window) {
        openAndSettle(window, small);
        DragResult result;
        bool editorShown = false;
        whenActive(isLayout(129), [&](QWidget* editor) {
            editorShown = true;
            // A person cannot reach the main window now; a drag that gets there all the same
            // must not replace the table under the entry being edited.
            const auto data = urls({QUrl::fromLocalFile(q(other))});
            result = dragOnto(window, *data);
            QTest::qWait(30);
            QTest::keyClick(editor, Qt::Key_Escape);
        });
        QAbstractItemView* view = entryView(window);
        ASSERT_NE(view, nullptr);
        const QPoint row = view->visualRect(view->model()->index(1, 0)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, row);
        EXPECT_TRUE(editorShown);
        EXPECT_FALSE(result.enterAccepted);
        QTest::qWait(30);
        EXPECT_EQ(dialog->currentPath(), small);
        EXPECT_EQ(rowTexts(window), SmallRows);
    });
}

} // namespace
} // namespace parley::testing
