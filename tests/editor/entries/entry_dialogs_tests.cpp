// The entry editor and the entry number prompt on their own, through their real widgets.

#include "editor/entry_edit_dialog.h"
#include "editor/entry_number_dialog.h"
#include "tests/editor/entries/entries_fixture.h"
#include "tests/support/gui_harness.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace parley::editor::test {
namespace {

using talktable::EntryRecord;

// A record as a file could give it: every byte set, so that a stray write shows.
EntryRecord loadedRecord(std::string_view name) {
    EntryRecord record;
    for (std::size_t i = 0; i < EntryRecord::Size; ++i)
        record.bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
    for (std::size_t i = 0; i < EntryRecord::MiscNameSize; ++i)
        record.bytes[EntryRecord::MiscNameAt + i] =
            i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0;
    return record;
}

// Runs an editor on (number, record, given) with body acting on its window; answers the end
// code.
int runEditor(EntryEditDialog& editor, std::uint32_t number, EntryRecord& record,
              const std::string& given, const std::function<void(QWidget*)>& body) {
    editor.setEntry(number, record, given.c_str());
    return parley::testing::runDialog(editor, body);
}

TEST(EntryEditDialog, OpensWithNameTitleAndExpandedTextAndFocusInTheTextBox) {
    EntryRecord record = loadedRecord("Guard");
    EntryEditDialog editor;
    runEditor(editor, 119999, record, "one\ntwo", [](QWidget* window) {
        EXPECT_EQ(window->windowTitle(), "Entry #119999");
        EXPECT_EQ(nameBox(window)->text(), "Guard");
        EXPECT_EQ(textBox(window)->toPlainText(), "one\ntwo");
        EXPECT_EQ(QApplication::focusWidget(), textBox(window));
        leave(window, Leave::CancelButton);
    });

    EntryEditDialog first;
    runEditor(first, 0, record, "", [](QWidget* window) {
        EXPECT_EQ(window->windowTitle(), "Entry #0");
        EXPECT_TRUE(textBox(window)->toPlainText().isEmpty());
        leave(window, Leave::CancelButton);
    });
}

struct RoundTrip {
    const char* name;
    std::string given;
    std::function<void(QWidget*)> edit;
    std::string expected;
};

void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << c.name;
}

std::string roundTripName(const ::testing::TestParamInfo<RoundTrip>& info) {
    return info.param.name;
}

class EditorTextRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// The text goes into the real multi-line box and comes back out on OK.
TEST_P(EditorTextRoundTrip, OkGivesTheBoxTextWithSingleLineFeeds) {
    const RoundTrip& c = GetParam();
    EntryRecord record = loadedRecord("");
    EntryEditDialog editor;
    const int code = runEditor(editor, 3, record, c.given, [&](QWidget* window) {
        c.edit(window);
        leave(window, Leave::OkButton);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(editor.resultText(), c.expected);
}

void unchanged(QWidget*) {}

// Pastes `text` into the empty text box with Ctrl+V; it must show as two lines.
std::function<void(QWidget*)> pasting(const char* text) {
    return [text](QWidget* window) {
        QApplication::clipboard()->setText(QString::fromLatin1(text));
        QTest::keyClick(textBox(window), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(textBox(window)->document()->blockCount(), 2);
    };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorTextRoundTrip,
    ::testing::Values(RoundTrip{"line_feed", "A\nB", unchanged, "A\nB"},
                      RoundTrip{"carriage_return_line_feed", "A\r\nB", unchanged, "A\n\nB"},
                      RoundTrip{"empty", "", unchanged, ""},
                      RoundTrip{"breaks_at_the_ends", "\nmid\n", unchanged, "\nmid\n"},
                      RoundTrip{"typed_with_enter", "",
                                [](QWidget* window) {
                                    QTest::keyClicks(textBox(window), "X");
                                    QTest::keyClick(textBox(window), Qt::Key_Return);
                                    QTest::keyClicks(textBox(window), "Y");
                                },
                                "X\nY"},
                      // A lone carriage return shows as the symbol for it; OK makes it a
                      // line feed.
                      RoundTrip{"lone_carriage_return", "A\rB",
                                [](QWidget* window) {
                                    EXPECT_EQ(textBox(window)->toPlainText(),
                                              QString::fromUtf16(u"A\u240DB"));
                                },
                                "A\nB"},
                      // The box makes a pasted lone line feed or carriage return a line
                      // break, and a line break it stays: 41 0A 42.
                      RoundTrip{"pasted_lone_line_feed", "", pasting("A\nB"), "\x41\x0A\x42"},
                      RoundTrip{"pasted_lone_carriage_return", "", pasting("A\rB"), "\x41\x0A\x42"},
                      RoundTrip{"box_beyond_65534_characters", "",
                                [](QWidget* window) {
                                    textBox(window)->setPlainText(QString(70000, QChar('x')));
                                },
                                std::string(65534, 'x')}),
    roundTripName);

// A loaded text whose box form is longer than the usual limit is shown whole and comes back
// whole from Cancel and from an unchanged OK.
TEST(EntryEditDialog, OversizeLoadedTextSurvivesCancelAndUnchangedOk) {
    std::string given;
    for (int i = 0; i < 40000; ++i)
        given += "a\n"; // 80000 bytes, 120000 in the box's CR LF form
    for (const Leave how : {Leave::CancelButton, Leave::EscapeKey, Leave::OkButton}) {
        EntryRecord record = loadedRecord("big");
        EntryEditDialog editor;
        runEditor(editor, 1, record, given, [&](QWidget* window) {
            EXPECT_EQ(textBox(window)->toPlainText().size(), 80000);
            leave(window, how);
        });
        EXPECT_EQ(editor.resultText(), given) << leaveName(how);
    }
}

// A text whose box form is `boxLength` characters long: "ab", a line break (two characters
// in the box), then x's.
std::string textOfBoxLength(std::size_t boxLength) {
    return "ab\n" + std::string(boxLength - 4, 'x');
}

enum class BoxSource { Typed, LoadedUnchanged, LoadedWithOneTyped };

struct BoxLengthCase {
    const char* name;
    BoxSource source;
    std::size_t boxLength;       // of the typed text, or of the loaded one as the box shows it
    std::string expectedLead;    // what OK gives: this, then
    std::size_t expectedRestBox; // the text of this box length
};

void PrintTo(const BoxLengthCase& c, std::ostream* os) {
    *os << c.name;
}

std::string boxLengthCaseName(const ::testing::TestParamInfo<BoxLengthCase>& info) {
    return info.param.name;
}

class EditorReadLimit : public ::testing::TestWithParam<BoxLengthCase> {};

// OK reads at most 65534 box characters, or, in a dialog opened on a longer loaded text, as
// many as that text has in the box: unchanged it comes back whole, and a changed one is cut
// at its own length.
TEST_P(EditorReadLimit, OkReadsUpTo65534OrTheLoadedTextsOwnBoxLength) {
    const BoxLengthCase& c = GetParam();
    const std::string text = textOfBoxLength(c.boxLength);
    const std::string given = c.source == BoxSource::Typed ? std::string() : text;
    EntryRecord record = loadedRecord("");
    EntryEditDialog editor;
    runEditor(editor, 2, record, given, [&](QWidget* window) {
        QPlainTextEdit* box = textBox(window);
        if (c.source == BoxSource::Typed) {
            box->setPlainText(boxText(text));
        } else if (c.source == BoxSource::LoadedWithOneTyped) {
            box->moveCursor(QTextCursor::Start);
            QTest::keyClicks(box, "z");
        }
        leave(window, Leave::OkButton);
    });
    const std::string expected = c.expectedLead + textOfBoxLength(c.expectedRestBox);
    EXPECT_EQ(editor.resultText().size(), expected.size());
    EXPECT_TRUE(editor.resultText() == expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorReadLimit,
    ::testing::Values(
        BoxLengthCase{"typed_65533", BoxSource::Typed, 65533, "", 65533},
        BoxLengthCase{"typed_65534", BoxSource::Typed, 65534, "", 65534},
        BoxLengthCase{"typed_65535_cut", BoxSource::Typed, 65535, "", 65534},
        BoxLengthCase{"typed_65536_cut", BoxSource::Typed, 65536, "", 65534},
        BoxLengthCase{"loaded_65533_unchanged", BoxSource::LoadedUnchanged, 65533, "", 65533},
        BoxLengthCase{"loaded_65534_unchanged", BoxSource::LoadedUnchanged, 65534, "", 65534},
        BoxLengthCase{"loaded_65535_unchanged", BoxSource::LoadedUnchanged, 65535, "", 65535},
        BoxLengthCase{"loaded_65536_unchanged", BoxSource::LoadedUnchanged, 65536, "", 65536},
        // One character typed at the start: the result is one box character longer, within
        // the limit only for 65533.
        BoxLengthCase{"loaded_65533_changed", BoxSource::LoadedWithOneTyped, 65533, "z", 65533},
        BoxLengthCase{"loaded_65534_changed_cut_at_65534", BoxSource::LoadedWithOneTyped, 65534,
                      "z", 65533},
        BoxLengthCase{"loaded_65535_changed_cut_at_65535", BoxSource::LoadedWithOneTyped, 65535,
                      "z", 65534},
        BoxLengthCase{"loaded_65536_changed_cut_at_65536", BoxSource::LoadedWithOneTyped, 65536,
                      "z", 65535}),
    boxLengthCaseName);

struct NameCase {
    const char* name;
    std::string loadedName;
    std::string typed; // replaces the box when not "<keep>"
    std::string shown;
    std::string stored; // the record's misc-name area after OK, up to its first zero
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

std::string nameCaseName(const ::testing::TestParamInfo<NameCase>& info) {
    return info.param.name;
}

class EditorMiscName : public ::testing::TestWithParam<NameCase> {};

TEST_P(EditorMiscName, ShowsTheAreaAndStoresAtMost22BytesWithZerosUpToByte27) {
    const NameCase& c = GetParam();
    EntryRecord record = loadedRecord(c.loadedName);
    const EntryRecord before = record;
    EntryEditDialog editor;
    runEditor(editor, 0, record, "text", [&](QWidget* window) {
        EXPECT_EQ(boxBytes(nameBox(window)->text()), c.shown);
        if (c.typed != "<keep>")
            nameBox(window)->setText(boxText(c.typed));
        leave(window, Leave::OkButton);
    });
    for (std::size_t i = 0; i < EntryRecord::Size; ++i) {
        const std::size_t at = i - EntryRecord::MiscNameAt;
        const bool inName = i >= EntryRecord::MiscNameAt && at < EntryRecord::MiscNameSize;
        const std::uint8_t expected =
            !inName ? before.bytes[i]
                    : (at < c.stored.size() ? static_cast<std::uint8_t>(c.stored[at]) : 0);
        EXPECT_EQ(record.bytes[i], expected) << "byte " << i;
    }
    EXPECT_EQ(editor.resultText(), "text");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorMiscName,
    ::testing::Values(NameCase{"typed_30_cut_at_22", "", std::string(30, 'n'), "",
                               std::string(22, 'n')},
                      NameCase{"loaded_24_shown_whole", "ABCDEFGHIJKLMNOPQRSTUVWX", "<keep>",
                               "ABCDEFGHIJKLMNOPQRSTUVWX", "ABCDEFGHIJKLMNOPQRSTUV"},
                      NameCase{"loaded_23_shown_whole", "ABCDEFGHIJKLMNOPQRSTUVW", "<keep>",
                               "ABCDEFGHIJKLMNOPQRSTUVW", "ABCDEFGHIJKLMNOPQRSTUV"},
                      NameCase{"emptied", "Guard", "", "Guard", ""},
                      NameCase{"short_over_long", "ABCDEFGHIJKLMNOPQRSTUVWX", "ab",
                               "ABCDEFGHIJKLMNOPQRSTUVWX", "ab"}),
    nameCaseName);

// Every way out but OK leaves the record and hands back the given text, after both boxes were
// changed; every way out ends with 0.
TEST(EntryEditDialog, LeavingWithoutOkReadsNothing) {
    for (const Leave how : {Leave::CancelButton, Leave::EscapeKey, Leave::CloseBox}) {
        EntryRecord record = loadedRecord("Guard");
        const EntryRecord before = record;
        EntryEditDialog editor;
        const int code = runEditor(editor, 5, record, "old\ntext", [&](QWidget* window) {
            nameBox(window)->setText("Changed");
            textBox(window)->setPlainText("changed");
            textBox(window)->setFocus();
            leave(window, how);
        });
        EXPECT_EQ(code, 0) << leaveName(how);
        EXPECT_EQ(record, before) << leaveName(how);
        EXPECT_EQ(editor.resultText(), "old\ntext") << leaveName(how);
    }
}

// Enter makes a line break in the text box and presses OK from the name box.
TEST(EntryEditDialog, EnterInTheNameBoxPressesOk) {
    EntryRecord record = loadedRecord("");
    EntryEditDialog editor;
    const int code = runEditor(editor, 5, record, "", [&](QWidget* window) {
        QTest::keyClicks(textBox(window), "a");
        QTest::keyClick(textBox(window), Qt::Key_Return);
        EXPECT_TRUE(editor.isRunning());
        nameBox(window)->setFocus();
        QTest::keyClicks(nameBox(window), "Nm");
        leave(window, Leave::EnterKey);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(record.miscName(), "Nm");
    EXPECT_EQ(editor.resultText(), "a\n");
}

TEST(EntryNumberDialog, ShowsThePresetAsPlainDigits) {
    for (const std::uint32_t preset : {0u, 1u, 120000u, 2147483648u, 4294967295u}) {
        EntryNumberDialog prompt;
        prompt.setNumber(preset);
        parley::testing::runDialog(prompt, [&](QWidget* window) {
            EXPECT_EQ(boxBytes(numberBox(window)->text()), std::to_string(preset));
            EXPECT_EQ(QApplication::focusWidget(), numberBox(window));
            leave(window, Leave::OkButton);
        });
        EXPECT_EQ(prompt.getNumber(), preset);
    }
}

struct NumberCase {
    const char* typed;
    std::uint32_t expected;
};

// OK and Enter read the field as an unsigned number; Esc and the close box keep the preset.
TEST(EntryNumberDialog, OkReadsTheFieldUnsignedAndCancelKeepsThePreset) {
    const NumberCase cases[] = {{"", 0},
                                {"abc", 0},
                                {"42", 42},
                                {"2147483648", 2147483648u},
                                {"4294967295", 4294967295u},
                                {"119999", 119999}};
    for (const NumberCase& c : cases) {
        for (const Leave how :
             {Leave::OkButton, Leave::EnterKey, Leave::EscapeKey, Leave::CloseBox}) {
            EntryNumberDialog prompt;
            prompt.setNumber(7);
            const int code = parley::testing::runDialog(prompt, [&](QWidget* window) {
                numberBox(window)->setFocus();
                numberBox(window)->selectAll();
                QTest::keyClick(numberBox(window), Qt::Key_Backspace);
                QTest::keyClicks(numberBox(window), c.typed);
                leave(window, how);
            });
            const bool confirmed = how == Leave::OkButton || how == Leave::EnterKey;
            EXPECT_EQ(code, 0);
            EXPECT_EQ(prompt.getNumber(), confirmed ? c.expected : 7u)
                << "typed '" << c.typed << "', " << leaveName(how);
            // What it gave back is the preset of its next run.
            const std::uint32_t given = prompt.getNumber();
            parley::testing::runDialog(prompt, [&](QWidget* window) {
                EXPECT_EQ(boxBytes(numberBox(window)->text()), std::to_string(given));
                leave(window, Leave::EscapeKey);
            });
            EXPECT_EQ(prompt.getNumber(), given);
        }
    }
}

} // namespace
} // namespace parley::editor::test
