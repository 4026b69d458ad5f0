#pragma once

#include "fuzz/table_content.h"
#include "talktable/entry_table.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace parley::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] const std::string& path() const noexcept { return path_; }
    [[nodiscard]] std::string file(std::string_view name) const;
    // The names in the folder, sorted.
    [[nodiscard]] std::vector<std::string> names() const;

private:
    std::string path_;
};

// XDG_STATE_HOME pointed at a fresh folder for as long as this lives, so that the rollback
// journals of saves in place start from none and stay apart from other tests'. `mode` lets
// processes of other users use it.
class StateFolder {
public:
    explicit StateFolder(mode_t mode = 0700);
    ~StateFolder();
    StateFolder(const StateFolder&) = delete;
    StateFolder& operator=(const StateFolder&) = delete;

    // The journals there, sorted.
    [[nodiscard]] std::vector<std::string> journals() const;
    [[nodiscard]] std::string journalFolder() const {
        return folder_.path() + "/parleybook/journal";
    }

private:
    TempFolder folder_;
    std::string previous_;
    bool hadPrevious_ = false;
};

[[nodiscard]] std::string readFile(const std::string& path);
void writeFile(const std::string& path, std::string_view bytes);

// Entries with these misc names and texts (bytes of the table's code page) added at the end.
void appendEntries(talktable::EntryTable& table,
                   const std::vector<std::pair<std::string, std::string>>& entries);

// Building talk-table files byte by byte.
[[nodiscard]] std::string le32(std::uint32_t value);

struct RecordBytes {
    std::uint32_t flags = 7;
    std::string miscName; // the 24-byte area: shorter names are padded with zeros
    std::uint32_t stringOffset = 0;
    std::uint32_t stringSize = 0;
    std::uint32_t trailer = 0;
};

[[nodiscard]] std::string recordBytes(const RecordBytes& record);

// A header, the records, then `textData` as it stands.
[[nodiscard]] std::string
talkTableBytes(const std::vector<RecordBytes>& records, std::string_view textData,
               std::uint32_t textDataOffset,
               std::string_view first12 = std::string_view("TLK V3.0\0\0\0\0", 12));

// The form a save gives: texts back to back in entry order; the records' offsets follow them.
[[nodiscard]] std::string writtenForm(std::vector<RecordBytes> records,
                                      const std::vector<std::string>& texts);

// Everything in the table that a load may change, for before/after comparisons; the fuzzer's
// checks compare tables with the same.
using fuzz::contentOf;
using fuzz::TableContent;

// A table of three entries with names, texts and odd flag bytes, for checking that a failed
// step leaves it alone.
void fillSampleTable(talktable::EntryTable& table);

} // namespace parley::testing
