// Writes the two talk tables of the real-window run with the library itself:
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
//   e2e_tables replaced PATH FIND WITH
//       the fixture with every match of FIND (ASCII, case ignored) in each misc name and text
//       replaced by WITH: what Replace all leaves, with its choices as they start.
//
// The fixture holds bytes the editor must carry through untouched: a code-page byte beyond
// ASCII, a line feed, a misc name filling all 24 bytes, upper flag bytes and trailers.

#include "talktable/entry_table.h"
#include "talktable/talk_table_file.h"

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

int usage() {
    std::fputs("usage: e2e_tables fixture PATH\n"
               "       e2e_tables expected PATH FOUND_NAME MISC_NAME LINE...\n"
               "       e2e_tables appended PATH HEX\n"
               "       e2e_tables replaced PATH FIND WITH\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return usage();
    const std::string_view mode = argv[1];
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
    } else if (mode == "replaced") {
        if (argc != 5)
            return usage();
        applyReplaceAll(table, argv[3], argv[4]);
    } else if (mode != "fixture" || argc != 3) {
        return usage();
    }
    return writeTable(table, argv[2]) ? 0 : 1;
}
