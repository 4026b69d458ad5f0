/*
 * Finds the characters of a text box that the table's code page would turn into "?" and shows them
 * to the user as red wavy underlines and a tooltip. The scan in unholdableRanges feeds both ways
 * of marking: a syntax highlighter on a multi-line box's document, and input-method formats on a
 * line box. Both take the box's own tooltip when marking is set up and put it back when the last
 * mark goes, so that tooltip must be set before markUnholdableCharacters is called.
 */
#include "shell/qt/unholdable_marks.h"

#include "shell/qt/table_text.h"
#include "shell/qt/text_conversions.h"
#include "talktable/code_page.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QTextDocument>

#include <optional>
#include <string>

namespace parley::shell::qt {
namespace {

bool heldInMultiLine(char16_t c) {
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n' ||
           c == LoneCarriageReturn || c == LoneLineFeed;
}

QTextCharFormat markFormat() {
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    format.setUnderlineColor(Qt::red);
    return format;
}

// The page is looked up by its "cp" name, so 1252 becomes "cp1252" and is shown as "windows-1252".
// A number with no known page falls back to a general wording.
QString markToolTip() {
    const std::optional<talktable::CodePage> page =
        talktable::codePageByName("cp" + std::to_string(tableCodePage()));
    const std::string name(page ? talktable::codePageName(*page) : "the code page");
    return QStringLiteral("%1 cannot hold the underlined characters; each would be stored as "
                          "\"?\".")
        .arg(QString::fromStdString(name));
}

// The box's tooltip while it has marks; the one it had otherwise.
void showMarked(QWidget& box, bool marked, const QString& ownToolTip) {
    box.setToolTip(marked ? markToolTip() : ownToolTip);
}

// Marks a multi-line box's characters paragraph by paragraph as the document changes.
class UnholdableHighlighter final : public QSyntaxHighlighter {
public:
    UnholdableHighlighter(QPlainTextEdit& box)
        : QSyntaxHighlighter(box.document()), box_(box), ownToolTip_(box.toolTip()) {
        // The tooltip speaks for the whole document, while highlightBlock sees one paragraph at a
        // time, so the count is taken anew on each change of the contents.
        QObject::connect(box.document(), &QTextDocument::contentsChanged, this,
                         [this] { updateToolTip(); });
    }

protected:
    // The ranges are counted from the start of this paragraph, which is what setFormat expects.
    void highlightBlock(const QString& text) override {
        for (const TextRange& range : unholdableRanges(text, true))
            setFormat(static_cast<int>(range.start), static_cast<int>(range.length), format_);
    }

private:
    void updateToolTip() {
        const bool marked = unholdableCount(box_.document()->toRawText(), true) > 0;
        // The tooltip is touched only when the first mark appears or the last one goes.
        if (marked != marked_) {
            marked_ = marked;
            showMarked(box_, marked, ownToolTip_);
        }
    }

    QPlainTextEdit& box_;
    QString ownToolTip_;
    QTextCharFormat format_ = markFormat();
    bool marked_ = false;
};

// A line box has no highlighter: its marks are the formats of an empty input-method event,
// which change no text. Their places are counted from the cursor, so they follow it.
void markLineBox(QLineEdit& box) {
    const QString ownToolTip = box.toolTip();
    // The lambda is copied into two connections; the shared flag lets both copies know whether
    // marks are showing.
    auto marked = std::make_shared<bool>(false);
    const auto update = [&box, ownToolTip, marked] {
        const std::vector<TextRange> ranges = unholdableRanges(box.text(), false);
        if (ranges.empty() && !*marked)
            return; // nothing shown, nothing to show: the box as it always was
        QList<QInputMethodEvent::Attribute> attributes;
        const QTextCharFormat format = markFormat();
        // Starts are relative to the cursor: a range at 2 with the cursor at 5 is sent as -3.
        for (const TextRange& range : ranges)
            attributes.append({QInputMethodEvent::TextFormat,
                               static_cast<int>(range.start - box.cursorPosition()),
                               static_cast<int>(range.length), format});
        // With no ranges left the attribute list is empty, and sending it clears the marks shown
        // before.
        QInputMethodEvent event(QString(), attributes);
        QCoreApplication::sendEvent(&box, &event);
        *marked = !ranges.empty();
        showMarked(box, *marked, ownToolTip);
    };
    QObject::connect(&box, &QLineEdit::textChanged, &box, update);
    // A cursor move changes no text but shifts the origin of the formats, so they must be sent
    // again.
    QObject::connect(&box, &QLineEdit::cursorPositionChanged, &box, update);
}

} // namespace

// Adjoining unholdable characters merge into one range: with windows-1252, "aЖЖb" gives the single
// range {1, 2}.
std::vector<TextRange> unholdableRanges(QStringView text, bool multiLine) {
    std::vector<TextRange> ranges;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        qsizetype length = 1;
        // A typed "?" is let through first, because encodeTableCharacter's answer "?" could not
        // tell it from a failure.
        bool held = false;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            length = 2; // no code page holds a character beyond the first plane
        else
            held = c == u'?' || (multiLine && heldInMultiLine(c.unicode())) ||
                   encodeTableCharacter(static_cast<char32_t>(c.unicode())) != '?';
        if (!held) {
            if (!ranges.empty() && ranges.back().start + ranges.back().length == i)
                ranges.back().length += length;
            else
                ranges.push_back({i, length});
        }
        // Steps over the low half of a pair; the loop itself adds the other one.
        i += length - 1;
    }
    return ranges;
}

// Counts characters, not units: a surrogate pair followed by "Ж" is one range of length 3 under
// windows-1252, but counts as 2.
std::size_t unholdableCount(QStringView text, bool multiLine) {
    std::size_t count = 0;
    for (const TextRange& range : unholdableRanges(text, multiLine))
        for (qsizetype i = range.start; i < range.start + range.length; ++i)
            if (!text[i].isLowSurrogate())
                ++count;
    return count;
}

// Both the layout's kind and the widget's real class must fit, or nothing is marked. Call it once
// for each box, since every call attaches another marker.
void markUnholdableCharacters(QWidget& control, resources::ControlKind kind) {
    if (kind == resources::ControlKind::MultiLineEdit) {
        if (auto* box = qobject_cast<QPlainTextEdit*>(&control))
            new UnholdableHighlighter(*box); // owned by the box's document
    } else if (kind == resources::ControlKind::LineEdit) {
        if (auto* box = qobject_cast<QLineEdit*>(&control))
            markLineBox(*box);
    }
}

} // namespace parley::shell::qt
