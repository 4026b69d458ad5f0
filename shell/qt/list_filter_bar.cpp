/*
 * A text box and an optional drop-down list in one row, reporting to callbacks set through onUser.
 * Changes in either control call the same changed callback, which then reads the current text and
 * choice back from the bar. The bar is also the event filter of both controls, which lets it take
 * Esc and Enter before they reach the window.
 */
#include "shell/qt/list_filter_bar.h"

#include "shell/qt/table_text.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>

namespace parley::shell::qt {

ListFilterBar::ListFilterBar(QWidget* parent)
    : QWidget(parent), text_(new QLineEdit(this)), choice_(new QComboBox(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(4);
    layout->addWidget(text_, 1);
    layout->addWidget(choice_);
    choice_->hide();
    text_->setAccessibleName(QStringLiteral("Filter"));
    text_->setPlaceholderText(QStringLiteral("Filter"));
    text_->installEventFilter(this);
    choice_->installEventFilter(this);
    connect(text_, &QLineEdit::textChanged, this, [this] {
        if (changed_)
            changed_();
    });
    connect(choice_, &QComboBox::currentIndexChanged, this, [this] {
        if (changed_)
            changed_();
    });
}

void ListFilterBar::setChoices(const std::vector<std::string>& labels) {
    // Clearing the list and adding its first item both move the current index; blocked signals
    // keep that from calling changed_ with the list half filled.
    const QSignalBlocker quiet(choice_);
    choice_->clear();
    for (const std::string& label : labels)
        choice_->addItem(decodeTableText(label));
    choice_->setVisible(!labels.empty());
}

int ListFilterBar::choice() const {
    // The current index is -1 when nothing is chosen, which is answered as 0, the same as the
    // first choice.
    return choice_->isVisible() || choice_->count() > 0 ? std::max(choice_->currentIndex(), 0) : 0;
}

bool ListFilterBar::eventFilter(QObject* watched, QEvent* event) {
    // Esc closes the bar and Enter leaves it, not the window: the keys are taken before the
    // window's own.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool escape = key->key() == Qt::Key_Escape;
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // While the drop-down list is open, Esc and Enter belong to it: they close it or pick an
        // entry.
        const bool popupOpen = watched == choice_ && choice_->view()->isVisible();
        // Enter on the number pad carries the keypad modifier, so that one is ignored; Ctrl, Shift
        // or Alt leaves the key to the normal handling.
        if ((escape || enter) && !popupOpen &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            event->accept();
            // ShortcutOverride precedes the KeyPress of the same stroke. Accepting it claims the
            // key from shortcuts, and the action waits for the KeyPress so that it does not run
            // twice.
            if (event->type() != QEvent::KeyPress)
                return false;
            const std::function<void()>& action = escape ? closing_ : done_;
            if (action)
                action();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace parley::shell::qt
