/*
 * Turns one control description from a dialog layout into a live Qt widget. The work is in two
 * steps: a switch on the control's kind builds the widget and applies the styles peculiar to that
 * kind, then createControl applies what all kinds share: name, geometry, focus and visibility.
 * Nothing is kept between calls. The widget is a child of the given parent, which deletes it under
 * Qt's ownership rules.
 */
#include "shell/qt/control_factory.h"

#include "shell/qt/dialog_units.h"
#include "shell/qt/list_table_view.h"
#include "shell/qt/table_text.h"
#include "shell/qt/text_conversions.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <limits>

namespace parley::shell::qt {
namespace {

using resources::ControlKind;
using resources::ControlLayout;

QWidget* makeWidget(const ControlLayout& layout, QWidget& parent) {
    const QString text = decodeTableText(layout.text);
    switch (layout.kind) {
    case ControlKind::Label: {
        auto* label = new QLabel(text, &parent);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(true);
        // Without this QLabel guesses the format, and a text that looks like HTML would be
        // rendered as markup.
        label->setTextFormat(Qt::PlainText);
        return label;
    }
    case ControlKind::PushButton: {
        auto* button = new QPushButton(text, &parent);
        // Enter is the dialog's to handle (see DialogWidget); no button claims it itself.
        button->setAutoDefault(false);
        button->setDefault((layout.style & resources::DefaultButton) != 0);
        return button;
    }
    case ControlKind::LineEdit: {
        auto* edit = new QLineEdit(text, &parent);
        // The program reads the text and cuts it to its own buffers; the box cuts nothing.
        edit->setMaxLength(std::numeric_limits<int>::max());
        edit->setFrame((layout.style & resources::Border) != 0);
        edit->setReadOnly((layout.style & resources::ReadOnly) != 0);
        return edit;
    }
    case ControlKind::MultiLineEdit: {
        auto* edit = new QPlainTextEdit(&parent);
        edit->setPlainText(multiLineToWidget(layout.text));
        // Tab moves on to the next control instead of inserting a tab character.
        edit->setTabChangesFocus(true);
        edit->setLineWrapMode((layout.style & resources::AutoHorizontalScroll)
                                  ? QPlainTextEdit::NoWrap
                                  : QPlainTextEdit::WidgetWidth);
        edit->setVerticalScrollBarPolicy((layout.style & resources::VerticalScroll)
                                             ? Qt::ScrollBarAlwaysOn
                                             : Qt::ScrollBarAsNeeded);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        if (!(layout.style & resources::Border))
            edit->setFrameShape(QFrame::NoFrame);
        edit->setReadOnly((layout.style & resources::ReadOnly) != 0);
        return edit;
    }
    case ControlKind::CheckBox:
        return new QCheckBox(text, &parent);
    case ControlKind::ListView: {
        auto* view = new ListTableView(&parent);
        if (!(layout.style & resources::Border))
            view->setFrameShape(QFrame::NoFrame);
        return view;
    }
    }
    // A kind with no case above still yields a plain widget, so the caller never gets null.
    return new QWidget(&parent);
}

} // namespace

QWidget* createControl(const ControlLayout& layout, QWidget& parent, const DialogUnits& units) {
    QWidget* widget = makeWidget(layout, parent);
    if (layout.id != resources::NoControlId)
        widget->setObjectName(QStringLiteral("control-%1").arg(layout.id));
    // With base units 6 by 13, x = 7 gives 42 / 4 = 10.5, rounded to 11 pixels, and height = 14
    // gives 182 / 8 = 22.75, rounded to 23.
    widget->setGeometry(units.toPixels(layout.x, layout.y, layout.width, layout.height));
    if (layout.kind == ControlKind::Label)
        widget->setFocusPolicy(Qt::NoFocus);
    else
        widget->setFocusPolicy((layout.style & resources::TabStop) ? Qt::StrongFocus
                                                                   : Qt::ClickFocus);
    // An explicit hide is needed: Qt shows the other children along with their parent, but leaves
    // one hidden this way alone.
    if (!(layout.style & resources::Visible))
        widget->setHidden(true);
    return widget;
}

} // namespace parley::shell::qt
