#pragma once

#include <QDialog>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPushButton;

namespace parley::shell {
class Dialog;
}

namespace parley::shell::qt {

class WindowMenu;

// The top-level widget of a running dialog. It routes what the user does with the window
// itself to the dialog: Esc, the close box and the window menu's Close run its cancel
// operation (the widget never ends itself); Enter presses the focused push button, else the
// default button, unless the focused box takes line breaks, where Ctrl+Enter presses the
// default button instead; paint requests go to the dialog.
class DialogWidget final : public QDialog {
public:
    DialogWidget(Dialog& dialog, QWidget* parent, Qt::WindowFlags flags);
    ~DialogWidget() override;

    // Keys typed into control reach the dialog's Enter and Esc handling first.
    void watchKeys(QWidget& control);
    void setDefaultButton(QPushButton* button) noexcept { defaultButton_ = button; }
    // Enter inserts a line break in box instead of pressing a button.
    void takesLineBreaks(QWidget& box);
    void setWindowMenu(std::unique_ptr<WindowMenu> menu);
    // A resizable window: it opens at the layout's size, which is its minimum, and keeps each
    // control registered with anchorControl at the same distance from the edges it is
    // anchored to (resources::ControlAnchor bits) as at that size.
    void makeResizable(QSize layoutSize);
    void anchorControl(QWidget& control, std::uint32_t anchors);
    // An anchored control gives the top `inset` pixels of its room to something above it
    // (0: none), and is placed again.
    void setControlTopInset(QWidget& control, int inset);
    [[nodiscard]] WindowMenu* windowMenu() const noexcept { return menu_.get(); }

    // Esc and the close box: the dialog decides whether the window ends.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Dropped URLs, while the window accepts drops (setAcceptDrops).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // True when the key was the dialog's to handle.
    bool handleDialogKey(QWidget* target, const QKeyEvent& key);
    void pressEnter(QWidget* focused);

    Dialog& dialog_;
    QPushButton* defaultButton_ = nullptr;
    std::vector<QWidget*> lineBreakBoxes_;
    std::vector<QPushButton*> buttons_;
    std::unique_ptr<WindowMenu> menu_;

    struct Anchored {
        QWidget* control;
        QRect atLayoutSize;
        std::uint32_t anchors;
        int topInset = 0;
    };
    void placeAnchoredControls();

    QSize layoutSize_;
    std::vector<Anchored> anchored_;
};

} // namespace parley::shell::qt
