#include "shell/qt/message_box.h"

#include "shell/events.h"
#include "shell/qt/text_conversions.h"

#include <QMessageBox>
#include <QPushButton>

namespace parley::shell::qt {
namespace {

constexpr int AnswerCancel = 2;

QMessageBox::Icon iconOf(unsigned style) {
    switch (style & 0xF0u) {
    case 0x10:
        return QMessageBox::Critical;
    case 0x20:
        return QMessageBox::Question;
    case 0x30:
        return QMessageBox::Warning;
    case 0x40:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

struct ButtonSet {
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton escape;
};

ButtonSet buttonsOf(unsigned style) {
    switch (style & 0x0Fu) {
    case 1:
        return {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel};
    case 3:
        return {QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel};
    case 4:
        return {QMessageBox::Yes | QMessageBox::No, QMessageBox::No};
    default:
        return {QMessageBox::Ok, QMessageBox::Ok};
    }
}

int answerOf(QMessageBox::StandardButton button) {
    switch (button) {
    case QMessageBox::Ok:
        return AnswerOk;
    case QMessageBox::Cancel:
        return AnswerCancel;
    case QMessageBox::Yes:
        return AnswerYes;
    case QMessageBox::No:
        return AnswerNo;
    default:
        return AnswerCancel;
    }
}

} // namespace

int runMessageBox(QWidget* owner, std::string_view text, std::string_view caption, unsigned style) {
    const ButtonSet set = buttonsOf(style);
    QMessageBox box(iconOf(style), fileSystemText(caption), fileSystemText(text), set.buttons,
                    owner);
    box.setTextFormat(Qt::PlainText);
    // The first button is the default one, as on every classic message box.
    const QMessageBox::StandardButton first =
        (set.buttons & QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    box.setDefaultButton(first);
    box.setEscapeButton(set.escape);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    const QMessageBox::StandardButton answer =
        clicked != nullptr ? box.standardButton(clicked) : set.escape;
    return answerOf(answer == QMessageBox::NoButton ? set.escape : answer);
}

} // namespace parley::shell::qt
