#include "shell/qt/dialog_widget.h"

#include "resources/dialog_layout.h"
#include "shell/dialog.h"
#include "shell/qt/qt_painter.h"
#include "shell/qt/text_conversions.h"
#include "shell/qt/window_menu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QSysInfo>
#include <QUrl>

#include <algorithm>

namespace parley::shell::qt {
namespace {

bool isEnterKey(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

// Takes a drag of URLs onto `window` as a copy: a file manager that offered a move would
// otherwise remove the file once it is dropped. False when the drag is not one to take, or
// when another dialog runs above the window, whose commands must not run under it.
bool takeAsCopy(QDropEvent& event, const QWidget& window) {
    if (event.mimeData() == nullptr || !event.mimeData()->hasUrls() ||
        !(event.possibleActions() & Qt::CopyAction) ||
        QApplication::activeModalWidget() != &window) {
        event.ignore();
        return false;
    }
    event.setDropAction(Qt::CopyAction);
    event.accept();
    return true;
}

// A file URL names a file here unless it names another host.
bool isOnThisComputer(const QUrl& url) {
    if (!url.isLocalFile())
        return false;
    const QString host = url.host();
    return host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

bool hasCommandModifiers(const QKeyEvent& key) {
    return (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
}

// Ctrl and nothing else (the keypad's Enter carries the keypad flag besides).
bool isControlOnly(const QKeyEvent& key) {
    return (key.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

} // namespace

DialogWidget::DialogWidget(Dialog& dialog, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), dialog_(dialog) {}

DialogWidget::~DialogWidget() = default;

void DialogWidget::watchKeys(QWidget& control) {
    control.installEventFilter(this);
    if (auto* button = qobject_cast<QPushButton*>(&control))
        buttons_.push_back(button);
}

void DialogWidget::takesLineBreaks(QWidget& box) {
    lineBreakBoxes_.push_back(&box);
}

void DialogWidget::setWindowMenu(std::unique_ptr<WindowMenu> menu) {
    menu_ = std::move(menu);
}

void DialogWidget::makeResizable(QSize layoutSize) {
    layoutSize_ = layoutSize;
    setMinimumSize(layoutSize);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(layoutSize);
}

void DialogWidget::anchorControl(QWidget& control, std::uint32_t anchors) {
    anchored_.push_back({&control, control.geometry(), anchors});
}

void DialogWidget::setControlTopInset(QWidget& control, int inset) {
    for (Anchored& a : anchored_)
        if (a.control == &control)
            a.topInset = inset;
    placeAnchoredControls();
}

void DialogWidget::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    placeAnchoredControls();
}

void DialogWidget::placeAnchoredControls() {
    if (!layoutSize_.isValid())
        return;
    // Never smaller than the layout: the minimum size keeps the window there, and a control
    // is not squeezed below its own size should a window manager ignore that.
    const int dx = std::max(0, width() - layoutSize_.width());
    const int dy = std::max(0, height() - layoutSize_.height());
    for (const Anchored& a : anchored_) {
        QRect r = a.atLayoutSize;
        const bool left = (a.anchors & resources::AnchorLeft) != 0;
        const bool right = (a.anchors & resources::AnchorRight) != 0;
        const bool top = (a.anchors & resources::AnchorTop) != 0;
        const bool bottom = (a.anchors & resources::AnchorBottom) != 0;
        if (right && left)
            r.setWidth(r.width() + dx);
        else if (right)
            r.translate(dx, 0);
        if (bottom && top)
            r.setHeight(r.height() + dy);
        else if (bottom)
            r.translate(0, dy);
        r.setTop(r.top() + std::min(a.topInset, r.height() - 1));
        if (a.control->geometry() != r)
            a.control->setGeometry(r);
    }
}

void DialogWidget::dragEnterEvent(QDragEnterEvent* event) {
    takeAsCopy(*event, *this);
}

void DialogWidget::dragMoveEvent(QDragMoveEvent* event) {
    takeAsCopy(*event, *this);
}

void DialogWidget::dropEvent(QDropEvent* event) {
    if (!takeAsCopy(*event, *this))
        return;
    DropFilesEvent dropped;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (isOnThisComputer(url))
            dropped.items.push_back({true, fileSystemBytes(url.toLocalFile())});
        else
            dropped.items.push_back({false, url.toDisplayString().toStdString()});
    }
    // The drag source waits for the drop to finish: the dialog's handling (an Open, a
    // message box) runs once the drop is done.
    QMetaObject::invokeMethod(
        this,
        [this, dropped = std::move(dropped)] {
            if (QApplication::activeModalWidget() == this)
                dialog_.handleDropFiles(dropped);
        },
        Qt::QueuedConnection);
}

void DialogWidget::reject() {
    dialog_.handleCancel();
}

bool DialogWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType())
        return handleDialogKey(static_cast<QWidget*>(watched), *static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

void DialogWidget::keyPressEvent(QKeyEvent* event) {
    if (!handleDialogKey(this, *event))
        QDialog::keyPressEvent(event);
}

bool DialogWidget::handleDialogKey(QWidget* target, const QKeyEvent& key) {
    if (key.key() == Qt::Key_Escape && !hasCommandModifiers(key)) {
        dialog_.handleCancel();
        return true;
    }
    if (!isEnterKey(key))
        return false;
    const bool takesBreaks =
        std::find(lineBreakBoxes_.begin(), lineBreakBoxes_.end(), target) != lineBreakBoxes_.end();
    // Where Enter starts a new line, Ctrl+Enter is the Enter that leaves the box: the default
    // button, as Enter elsewhere in the dialog.
    if (takesBreaks && isControlOnly(key)) {
        pressEnter(target);
        return true;
    }
    if (takesBreaks || hasCommandModifiers(key))
        return false;
    pressEnter(target);
    return true;
}

void DialogWidget::pressEnter(QWidget* focused) {
    auto* button = qobject_cast<QPushButton*>(focused);
    if (button == nullptr)
        button = qobject_cast<QPushButton*>(QApplication::focusWidget());
    if (button != nullptr &&
        std::find(buttons_.begin(), buttons_.end(), button) != buttons_.end()) {
        button->click();
        return;
    }
    if (defaultButton_ != nullptr) {
        // A disabled default button takes no Enter.
        defaultButton_->click();
        return;
    }
    // With no default button, Enter means OK.
    dialog_.handleCommand(IdOk, Notification::Clicked);
}

void DialogWidget::closeEvent(QCloseEvent* event) {
    if (!isVisible()) {
        event->accept();
        return;
    }
    dialog_.handleCancel();
    // The window closes only if the cancel operation ended the dialog.
    event->setAccepted(!isVisible());
}

void DialogWidget::contextMenuEvent(QContextMenuEvent* event) {
    QWidget* under = childAt(event->pos());
    if (menu_ != nullptr && (under == nullptr || qobject_cast<QLabel*>(under) != nullptr)) {
        menu_->popup(event->globalPos());
        event->accept();
        return;
    }
    event->ignore();
}

void DialogWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    QtPainter adaptor(*this, painter);
    dialog_.handlePaint(adaptor);
    (void)event;
}

} // namespace parley::shell::qt
