#include "shell/qt/message_box.h"

#include "shell/events.h"
#include "shell/qt/text_conversions.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>

namespace parley::shell::qt {
namespace {

// The program shows two styles only: exclamation with OK (48) and exclamation with Yes and No
// (52); the icon bits are always those of the exclamation.
bool asksYesNo(unsigned style) {
    return (style & 0x0Fu) == (MessageExclamationYesNo & 0x0Fu);
}

} // namespace

int runMessageBox(QWidget* owner, std::string_view text, std::string_view caption, unsigned style,
                  std::string_view informativeText) {
    const bool yesNo = asksYesNo(style);
    const QMessageBox::StandardButtons buttons =
        yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok;
    QMessageBox box(QMessageBox::Warning, fileSystemText(caption), fileSystemText(text), buttons,
                    owner);
    box.setTextFormat(Qt::PlainText);
    // The box reads its details as rich text whatever the format of its text: made into a
    // paragraph of their own, a path shows as it is, whatever it holds.
    if (!informativeText.empty())
        box.setInformativeText(Qt::convertFromPlainText(fileSystemText(informativeText)));
    // The first button is the default one, as on every classic message box; Esc answers No.
    box.setDefaultButton(
        yesNo ? ((style & MessageDefaultSecond) != 0 ? QMessageBox::No : QMessageBox::Yes)
              : QMessageBox::Ok);
    // A question whose No throws something away keeps it on Esc and the close box: they press a
    // button of their own that is never shown.
    QPushButton* dismissed = nullptr;
    if (yesNo && (style & MessageEscapeCancels) != 0) {
        dismissed = box.addButton(QMessageBox::Cancel);
        dismissed->hide();
        box.setEscapeButton(dismissed);
    } else {
        box.setEscapeButton(yesNo ? QMessageBox::No : QMessageBox::Ok);
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (!yesNo)
        return AnswerOk;
    if (dismissed != nullptr && (clicked == nullptr || clicked == dismissed))
        return AnswerCancel;
    return clicked != nullptr && box.standardButton(clicked) == QMessageBox::Yes ? AnswerYes
                                                                                 : AnswerNo;
}

} // namespace parley::shell::qt
