// Writes the talk tables of the real-window runs with the library itself:
//
//   e2e_tables fixture PATH
//       the file the run opens;
//   e2e_tables expected PATH FOUND_NAME MISC_NAME LINE...
//       what the file saved at the end of the run must hold, byte for byte: the fixture after
//       the same steps the run takes through the window (entry 1, found by its text, given
//       the misc name FOUND_NAME; New 4 edited with MISC_NAME and the LINEs joined by line
//       feeds, New 6 cancelled, Delete of one entry; the Delete of five that the run undoes
//       at once leaves no trace);
//   e2e_tables appended PATH HEX
//       the fixture with one entry more, its text the bytes HEX gives (two digits a byte): what
//       the second run saves after typing that text into a new entry in another code page;
//   e2e_tables translator SET PATH [text:N=TEXT | name:N=NAME]...
//       the tables of the translator's run (translator_run.sh), SET one of original,
//       translation (windows-1252, translated from original), cyrillic-original (windows-1251)
//       and cyrillic-translation (windows-1252, the same bytes in another code page); each
//       text:N or name:N gives entry N the text or misc name the run stores through the entry
//       editor's OK (\xHH in TEXT or NAME is the byte HH).
//   e2e_tables shortened PATH
//       the fixture without its last entry: what Delete with the preset 1, then Save, writes.
//   e2e_tables replaced PATH FIND WITH
//       the fixture with every match of FIND (ASCII, case ignored) in each misc name and text
//       replaced by WITH: what Replace all leaves, with its choices as they start.
//
// The fixture holds bytes the editor must carry through untouched: a code-page byte beyond
// ASCII, a line feed, a misc name filling all 24 bytes, upper flag bytes and trailers.

#include "talktable/entry_table.h"
#include "talktable/talk_table_file.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using parley::talktable::EntryRecord;
using parley::talktable::EntryTable;
using parley::talktable::FileResult;
using parley::talktable::TalkTableFile;

constexpr std::uint32_t FixtureEntries = 3;
constexpr std::uint32_t FoundEntry = 1;     // Find "lait", then F2
constexpr std::uint32_t EditedEntry = 4;    // New 4 on three entries: entry 3 fills the gap
constexpr std::uint32_t CancelledEntry = 6; // New 6: entry 5 fills the gap, 6 is deleted again

void fillFixture(EntryTable& table) {
    for (std::uint32_t i = 0; i < FixtureEntries; ++i)
        table.appendBlankEntry();

    table.setMiscName(0, "Innkeeper");
    table.setEntryText(0, "Welcome, traveller.\nSit by the fire.");
    table.entryRecord(0).bytes[1] = 0x5A; // upper flag bytes the editor never interprets
    table.entryRecord(0).store32(EntryRecord::TrailerAt, 0x01020304);

    table.setEntryText(1, "Caf\xE9 au lait");
    table.entryRecord(1).store32(EntryRecord::TrailerAt, 0xFFFFFFFF);

    // A misc name without a terminator in its area: only a loaded file brings one.
    EntryRecord& full = table.entryRecord(2);
    const std::string_view name = "ABCDEFGHIJKLMNOPQRSTUVWX";
    static_assert(EntryRecord::MiscNameSize == 24);
    std::memcpy(full.bytes.data() + EntryRecord::MiscNameAt, name.data(), name.size());
    table.setEntryText(2, "");
}

// Every match of `find` in `text`, ASCII letters in either case, replaced by `with`, left to
// right and never within a replacement.
std::string replacedIgnoringCase(std::string_view text, std::string_view find,
                                 std::string_view with) {
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        bool match = !find.empty() && at + find.size() <= text.size();
        for (std::size_t i = 0; match && i < find.size(); ++i)
            match = lower(text[at + i]) == lower(find[i]);
        if (match) {
            out.append(with);
            at += find.size();
        } else {
            out.push_back(text[at++]);
        }
    }
    return out;
}

void applyReplaceAll(EntryTable& table, std::string_view find, std::string_view with) {
    for (std::uint32_t i = 0; i < table.entryCount(); ++i) {
        const std::string name(table.miscNameText(i));
        if (const std::string replaced = replacedIgnoringCase(name, find, with); replaced != name)
            table.setMiscName(i, replaced);
        const std::string text(table.entryText(i));
        if (const std::string replaced = replacedIgnoringCase(text, find, with); replaced != text)
            table.setEntryText(i, replaced);
    }
}

void applyWindowSteps(EntryTable& table, std::string_view foundName, std::string_view miscName,
                      const std::string& text) {
    // The entry editor's OK stores the name, then the text it was given back.
    table.setMiscName(FoundEntry, foundName);
    table.setEntryText(FoundEntry, std::string(table.entryText(FoundEntry)));

    while (table.entryCount() <= EditedEntry)
        table.appendBlankEntry();
    table.setMiscName(EditedEntry, miscName);
    table.setEntryText(EditedEntry, text);

    while (table.entryCount() <= CancelledEntry)
        table.appendBlankEntry();
    table.setEntryText(CancelledEntry, ""); // the cancelled editor hands back the blank text

    table.removeLastEntry();
}

[[nodiscard]] bool writeTable(EntryTable& table, const char* path) {
    TalkTableFile file;
    if (FileResult opened = file.openForWriting(path); !opened.ok()) {
        std::fprintf(stderr, "e2e_tables: cannot open %s: %s\n", path, opened.reason().c_str());
        return false;
    }
    if (FileResult written = file.writeFrom(table); !written.ok()) {
        std::fprintf(stderr, "e2e_tables: cannot write %s: %s\n", path, written.reason().c_str());
        return false;
    }
    return true;
}

// The original of the translator's run and the table translated from it. Against the
// original, the translation's entries are: 0 translated, 1 untranslated, 2 translated,
// 3 untranslated, 4 empty, 5 translated, 6 and 7 not in the original. "gate" is in the text of
// 1, the misc name of 5 and, with its case ignored, the text of 6.
void fillOriginal(EntryTable& table) {
    for (const std::string_view text : {"Good morning.", "The gate is closed.", "Open the gate!",
                                        "Farewell.", "The gatekeeper sleeps.", "Nothing to see."}) {
        table.appendBlankEntry();
        table.setEntryText(table.entryCount() - 1, text);
    }
}

void fillTranslation(EntryTable& table) {
    struct Entry {
        std::string_view name;
        std::string_view text;
    };
    for (const Entry entry : {Entry{"Innkeeper", "Bonjour."}, Entry{"", "The gate is closed."},
                              Entry{"", "Ouvrez la porte !"}, Entry{"", "Farewell."}, Entry{"", ""},
                              Entry{"Gatekeeper", "Rien \xE0 voir."},
                              Entry{"", "Le GATEAU est pr\xEAt."}, Entry{"", "Cake"}}) {
        table.appendBlankEntry();
        table.setMiscName(table.entryCount() - 1, entry.name);
        table.setEntryText(table.entryCount() - 1, entry.text);
    }
}

// The same bytes read in windows-1251 and in windows-1252: "\xC4\xE0" is two Cyrillic
// letters in one and two Latin ones in the other, "OK" the same in both, and 0x88 the euro
// sign in windows-1251 (0x80 in windows-1252) but a modifier letter in windows-1252.
void fillCyrillic(EntryTable& table) {
    for (const std::string_view text : {"\xC4\xE0", "OK", "Price: 5 \x88"}) {
        table.appendBlankEntry();
        table.setEntryText(table.entryCount() - 1, text);
    }
}

// TEXT with each \xHH as the byte HH.
[[nodiscard]] std::string unescaped(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])) != 0 &&
            std::isxdigit(static_cast<unsigned char>(text[i + 3])) != 0) {
            bytes.push_back(
                static_cast<char>(std::stoul(std::string(text.substr(i + 2, 2)), nullptr, 16)));
            i += 3;
        } else {
            bytes.push_back(text[i]);
        }
    }
    return bytes;
}

// An edit "text:N=TEXT" or "name:N=NAME" as the entry editor's OK stores it: the name, then
// the text. False for an edit that is not one, or of an entry the table does not have.
[[nodiscard]] bool applyEdit(EntryTable& table, std::string_view edit) {
    const bool text = edit.starts_with("text:");
    if (!text && !edit.starts_with("name:"))
        return false;
    const std::size_t equals = edit.find('=');
    if (equals == std::string_view::npos || equals == 5)
        return false;
    const std::string number(edit.substr(5, equals - 5));
    if (number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long entry = std::stoul(number);
    if (entry >= table.entryCount())
        return false;
    const auto index = static_cast<std::uint32_t>(entry);
    const std::string value = unescaped(edit.substr(equals + 1));
    const std::string name = text ? std::string(table.miscNameText(index)) : value;
    const std::string newText = text ? value : std::string(table.entryText(index));
    table.setMiscName(index, name);
    table.setEntryText(index, newText);
    return true;
}

[[nodiscard]] int translatorTable(int argc, char** argv) {
    const std::string_view set = argv[2];
    EntryTable table;
    if (set == "original")
        fillOriginal(table);
    else if (set == "translation")
        fillTranslation(table);
    else if (set == "cyrillic-original" || set == "cyrillic-translation")
        fillCyrillic(table);
    else
        return 2;
    for (int i = 4; i < argc; ++i) {
        if (!applyEdit(table, argv[i])) {
            std::fprintf(stderr, "e2e_tables: not an edit of this table: %s\n", argv[i]);
            return 2;
        }
    }
    return writeTable(table, argv[3]) ? 0 : 1;
}

int usage() {
    std::fputs("usage: e2e_tables fixture PATH\n"
               "       e2e_tables expected PATH FOUND_NAME MISC_NAME LINE...\n"
               "       e2e_tables appended PATH HEX\n"
               "       e2e_tables translator SET PATH [text:N=TEXT | name:N=NAME]...\n"
               "       e2e_tables shortened PATH\n"
               "       e2e_tables replaced PATH FIND WITH\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return usage();
    const std::string_view mode = argv[1];
    if (mode == "translator") {
        if (argc < 4)
            return usage();
        const int result = translatorTable(argc, argv);
        return result == 2 ? usage() : result;
    }
    EntryTable table;
    fillFixture(table);
    if (mode == "expected") {
        if (argc < 6)
            return usage();
        std::string text = argv[5];
        for (int i = 6; i < argc; ++i)
            text.append("\n").append(argv[i]);
        applyWindowSteps(table, argv[3], argv[4], text);
    } else if (mode == "appended") {
        if (argc != 4)
            return usage();
        std::string text;
        const std::string_view hex = argv[3];
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            text.push_back(
                static_cast<char>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
        table.appendBlankEntry();
        table.setEntryText(table.entryCount() - 1, text);
    } else if (mode == "shortened") {
        if (argc != 3)
            return usage();
        table.removeLastEntry();
    } else if (mode == "replaced") {
        if (argc != 5)
            return usage();
        applyReplaceAll(table, argv[3], argv[4]);
    } else if (mode != "fixture" || argc != 3) {
        return usage();
    }
    return writeTable(table, argv[2]) ? 0 : 1;
}
