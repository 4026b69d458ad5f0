// Texts through the real edit boxes: bytes in, the same bytes out.
#include "tests/shell/test_dialog.h"
#include "tests/support/gui_harness.h"

#include "shell/qt/table_text.h"
#include "shell/qt/text_conversions.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace parley::shell {
namespace {

using testdialogs::RecordingDialog;
using testing::control;
using testing::runDialog;

// Box numbers count within their layout: 1007 is used with layout 130, 1002 and 1003 with layout
// 129.
constexpr int NumberLayout = 130;
constexpr int NumberBox = 1007;
constexpr int EditorLayout = 129;
constexpr int MiscNameBox = 1002;
constexpr int TextBox = 1003;

// Gives the 255 bytes 0x01 to 0xFF in rising order. LF (10) and CR (13) are both in it but not
// side by side, so a CR LF pair needs cases of its own. The counter is an int because an 8-bit one
// could never reach 256 and the loop would not end.
std::string allNonZeroBytes() {
    std::string bytes;
    for (int b = 1; b < 256; ++b)
        bytes.push_back(static_cast<char>(b));
    return bytes;
}

TEST(QtTexts, EveryNonZeroByteComesBackThroughASingleLineBox) {
    RecordingDialog dialog(NumberLayout);
    const std::string bytes = allNonZeroBytes();
    runDialog(dialog, [&](QWidget*) {
        dialog.setControlText(NumberBox, bytes);
        EXPECT_EQ(dialog.controlText(NumberBox, 1000), bytes);
    });
}

TEST(QtTexts, ASingleLineBoxCutsNothingItself) {
    RecordingDialog dialog(NumberLayout);
    // 100000 characters is well past the 32767 a QLineEdit takes by default, so the test fails if
    // that limit is left in place.
    const std::string longText(100000, 'x');
    runDialog(dialog, [&](QWidget* window) {
        dialog.setControlText(NumberBox, longText);
        EXPECT_EQ(dialog.controlText(NumberBox, longText.size() + 1), longText);
        // And typing at the end of it still adds characters.
        auto* box = control<QLineEdit>(window, NumberBox);
        ASSERT_NE(box, nullptr);
        box->setFocus();
        // Moves the cursor to the end without selecting, so the typed letters are added and
        // replace nothing.
        box->end(false);
        QTest::keyClicks(box, "yz");
        EXPECT_EQ(dialog.controlText(NumberBox, 200000), longText + "yz");
    });
}

TEST(QtTexts, TypedCharactersOutsideTheCodePageBecomeQuestionMarks) {
    RecordingDialog dialog(NumberLayout);
    runDialog(dialog, [&](QWidget* window) {
        auto* box = control<QLineEdit>(window, NumberBox);
        ASSERT_NE(box, nullptr);
        box->setFocus();
        // e acute and the euro sign are in Windows-1252; Omega, a CJK character and an emoji
        // (a surrogate pair, one character) are not.
        box->insert(QString::fromUtf8("\xC3\xA9\xE2\x82\xAC\xCE\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80."));
        // Six characters give six bytes: E9, 80, a question mark each for Omega, the CJK character
        // and the emoji, then the period. The emoji takes two code units in a QString, so a
        // conversion unit by unit would give four question marks.
        EXPECT_EQ(dialog.controlText(NumberBox, 100), "\xE9\x80???.");
    });
}

struct MultiLineCase {
    const char* name;
    std::string in;
};

TEST(QtTexts, MultiLineBoxKeepsEveryLineBreakFormAsGiven) {
    // QPlainTextEdit's own plain text has one newline for each break and a plain space for a
    // no-break space, so several of these inputs would come back changed if that text were used as
    // it is.
    const MultiLineCase cases[] = {
        {"CR LF", "A\r\nB"},
        {"CR before CR LF", "A\r\r\nB"},
        {"lone CR", "A\rB"},
        {"lone LF", "A\nB"},
        {"LF CR", "A\n\rB"},
        {"breaks only", "\r\n\r\n"},
        {"trailing CR", "A\r"},
        {"leading LF", "\nA"},
        {"no-break space and tab", "A\xA0\tB"},
        {"every byte", allNonZeroBytes()},
    };
    RecordingDialog dialog(EditorLayout);
    runDialog(dialog, [&](QWidget*) {
        // One dialog takes the cases in turn, so each new text must also replace whatever was
        // remembered about the breaks of the one before.
        for (const MultiLineCase& c : cases) {
            dialog.setControlText(TextBox, c.in);
            EXPECT_EQ(dialog.controlText(TextBox, 1000), c.in) << c.name;
        }
    });
}

TEST(QtTexts, LineBreaksTypedIntoTheMultiLineBoxReadAsCrLf) {
    RecordingDialog dialog(EditorLayout);
    runDialog(dialog, [&](QWidget* window) {
        auto* box = control<QPlainTextEdit>(window, TextBox);
        ASSERT_NE(box, nullptr);
        box->setFocus();
        QTest::keyClicks(box, "one");
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClicks(box, "two");
        QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier); // a line separator in Qt
        QTest::keyClicks(box, "three");
        EXPECT_EQ(dialog.controlText(TextBox, 100), "one\r\ntwo\r\nthree");
        EXPECT_TRUE(dialog.commands.empty()) << "Enter in a line-break box presses no button";
    });
}

TEST(QtTexts, ControlTextCutsToCapacityMinusOne) {
    RecordingDialog dialog(EditorLayout);
    runDialog(dialog, [&](QWidget*) {
        dialog.setControlText(MiscNameBox, "0123456789012345678901234567890");
        // The capacity counts a closing zero as well: of 31 digits, 25 leaves room for 24, and 1
        // leaves room for none.
        EXPECT_EQ(dialog.controlText(MiscNameBox, 25), "012345678901234567890123");
        EXPECT_EQ(dialog.controlText(MiscNameBox, 1), "");
        dialog.setControlText(TextBox, "ab\r\ncd");
        // The cut goes by bytes and may part a CR LF: capacity 4 keeps three bytes, the last of
        // them the CR.
        EXPECT_EQ(dialog.controlText(TextBox, 4), "ab\r");
    });
}

TEST(QtTexts, ControlNumberReadsTheBox) {
    RecordingDialog dialog(NumberLayout);
    runDialog(dialog, [&](QWidget* window) {
        auto* box = control<QLineEdit>(window, NumberBox);
        ASSERT_NE(box, nullptr);
        box->setFocus();
        box->clear();
        QTest::keyClicks(box, " 119999 ");
        EXPECT_EQ(dialog.controlNumber(NumberBox), 119999u);
        // The greatest 32-bit unsigned value must appear as such, not as -1.
        dialog.setControlNumber(NumberBox, 4294967295u);
        EXPECT_EQ(box->text(), QStringLiteral("4294967295"));
        box->setText(QStringLiteral("-3"));
        // A negative number reads as 0 and does not wrap round to 4294967293.
        EXPECT_EQ(dialog.controlNumber(NumberBox), 0u);
    });
}

TEST(QtTexts, TitlesAreTheFileSystemsBytes) {
    RecordingDialog dialog(NumberLayout);
    runDialog(dialog, [&](QWidget* window) {
        EXPECT_EQ(dialog.title(), "Enter entry number");
        // UTF-8 path with a "[*]", which Qt would otherwise take as its modified mark.
        const std::string path = "Loading /tmp/caf\xC3\xA9 [*]/a.tlk...";
        dialog.setTitle(path);
        EXPECT_EQ(dialog.title(), path);
        // Qt shows a doubled "[*]" as one literal "[*]", so the widget's title holds the doubled
        // form while title() above still returns the single one. The native window's title,
        // checked next, is the one the user sees.
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Loading /tmp/caf\u00E9 [*][*]/a.tlk..."));
        EXPECT_EQ(window->windowHandle() != nullptr ? window->windowHandle()->title() : QString(),
                  QString::fromUtf8("Loading /tmp/caf\xC3\xA9 [*]/a.tlk..."));
    });
}

TEST(QtCodePage, MapsTheUndefinedBytesToTheirControlCharacters) {
    // Windows-1252 leaves the first five bytes undefined, and they map to the control characters
    // of the same number. 0x80 and 0x9F are defined, as the euro sign and Y with diaeresis, which
    // is why U+0080 and U+009F encode to question marks below.
    const QString decoded = qt::decodeTableText("\x81\x8D\x8F\x90\x9D\x80\x9F");
    EXPECT_EQ(decoded, QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D\u20AC\u0178"));
    // C1 controls that the code page puts to other use have no byte of their own.
    EXPECT_EQ(qt::encodeTableText(QStringView(u"\u0080\u0081\u009F")), "?\x81?");
}

TEST(QtCodePage, EveryCodePageCarriesEveryByteThroughTheBoxesAndOnlyThoseNine) {
    RecordingDialog dialog(EditorLayout);
    const std::string bytes = allNonZeroBytes();
    runDialog(dialog, [&](QWidget* window) {
        // tableCodePage() takes no dialog, so the page is state shared beyond this one. 1252 comes
        // last on purpose of order: the refusals below compare with it, and it is what stays set
        // when the test ends.
        for (const unsigned page :
             {1250u, 1251u, 1253u, 1254u, 1255u, 1256u, 1257u, 1258u, 1252u}) {
            SCOPED_TRACE(page);
            ASSERT_TRUE(dialog.setTextCodePage(page));
            EXPECT_EQ(qt::tableCodePage(), page);
            dialog.setControlText(MiscNameBox, bytes);
            dialog.setControlText(TextBox, bytes);
            EXPECT_EQ(dialog.controlText(MiscNameBox, 1000), bytes);
            // 1255 is Hebrew and 1256 Arabic. Page 1257 follows them, so the boxes must also turn
            // back to left-to-right.
            const bool rightToLeft = page == 1255 || page == 1256;
            for (const int box : {MiscNameBox, TextBox})
                EXPECT_EQ(control(window, box)->layoutDirection(),
                          rightToLeft ? Qt::RightToLeft : Qt::LeftToRight)
                    << box;
        }
        // 1249 and 1259 lie just outside the accepted range, and 65001 is UTF-8. A refused number
        // must leave the page in force.
        for (const unsigned none : {0u, 437u, 1249u, 1259u, 65001u}) {
            EXPECT_FALSE(dialog.setTextCodePage(none)) << none;
            EXPECT_EQ(qt::tableCodePage(), 1252u) << "unchanged by " << none;
        }
    });
}

} // namespace
} // namespace parley::shell
