/*
 * Turns a string of bytes into commands and runs each on a real EntryTable and on a plain vector
 * of ModelEntry, then reports where the two part. Program hands out the bytes, and World holds
 * what outlasts a command: the memory file system, the journal, the model and the model as last
 * saved. save() puts a faulty file system over that memory, while its later checks and reload() go
 * to the memory directly. World::saved must move whenever the file takes new content, since
 * reload() compares against it.
 */
#include "fuzz/edit_save_check.h"

#include "talktable/rollback_journal.h"
#include "talktable/talk_table_file.h"
#include "tests/talktable/faulty_file_system.h"
#include "tests/talktable/memory_file_system.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <optional>
#include <vector>

namespace parley::fuzz {

namespace {

using talktable::EntryRecord;
using talktable::EntryTable;
using talktable::FileResult;
using talktable::RollbackJournal;
using talktable::TalkTableFile;
using Call = testing::FaultyFileSystem::Call;

// At this count an append command does nothing, to the table or the model, though its byte is used
// up.
constexpr std::uint32_t MaxModelEntries = 48;
constexpr int MaxCommands = 256;
const std::string TablePath = "t.tlk";
const std::string SecondName = "second.tlk";
const std::string JournalFolder = "/state/journal";

// An entry as the format's rules make it: a blank one has flag 7, no name and no text; a
// name keeps at most 22 bytes up to a zero; a text is kept up to a zero and sets the flag to
// 7 without a name, 6 with one. Nothing here asks the table how it does it.
struct ModelEntry {
    std::uint8_t flag = 7;
    std::string name;
    std::string text;
};

std::string le32(std::uint32_t value) {
    std::string bytes(4, '\0');
    // Lowest byte first: 100 gives the bytes 100, 0, 0, 0.
    for (std::size_t i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

// Builds the expected file without the table's own writer: a header of 20 bytes (8 + 4 + 4 + 4), a
// record of 40 for each entry (1 + 3 + 24 + 4 + 4 + 4), then the texts end to end. Two entries
// with the texts "ab" and "c" put the texts at 20 + 80 = 100, with offsets 0 and 2, and make 103
// bytes.
std::string fileOf(const std::vector<ModelEntry>& entries) {
    const auto count = static_cast<std::uint32_t>(entries.size());
    std::string bytes = std::string("TLK V3.0", 8) + le32(0) + le32(count) + le32(20 + 40 * count);
    // Counted from the start of the texts, not of the file.
    std::uint32_t offset = 0;
    for (const ModelEntry& entry : entries) {
        std::string name = entry.name;
        name.resize(24, '\0');
        bytes += std::string(1, static_cast<char>(entry.flag)) + std::string(3, '\0') + name +
                 le32(offset) + le32(static_cast<std::uint32_t>(entry.text.size())) + le32(0);
        offset += static_cast<std::uint32_t>(entry.text.size());
    }
    for (const ModelEntry& entry : entries)
        bytes += entry.text;
    return bytes;
}

std::string upToZero(std::string_view bytes, std::size_t limit) {
    // Without a zero, find gives npos and the whole of the bytes is kept. The limit applies after
    // the cut, so "ab", a zero and "cd" give "ab" under a limit of 22.
    const std::string_view kept = bytes.substr(0, bytes.find('\0'));
    return std::string(kept.substr(0, limit));
}

// Where the table and the model part, in words; empty when they agree.
std::string differences(const EntryTable& table, const std::vector<ModelEntry>& model) {
    // The counts come first, because the loop below indexes the model by the table's count.
    if (table.entryCount() != model.size())
        return "the table holds " + std::to_string(table.entryCount()) + " entries, the model " +
               std::to_string(model.size());
    for (std::uint32_t i = 0; i < table.entryCount(); ++i) {
        const EntryRecord& record = table.entryRecord(i);
        const ModelEntry& entry = model[i];
        if (record.bytes[0] != entry.flag || record.miscName() != entry.name ||
            table.entryTextBytes(i) != entry.text || record.stringSize() != entry.text.size())
            return "entry " + std::to_string(i) + " differs from the model";
    }
    return {};
}

// Reads the input from front to back. Past the end, next() gives 0 and take() a shorter or empty
// string, so a command cut off by the end of the input still runs. It holds a view, so the bytes
// must outlive it.
class Program {
public:
    explicit Program(std::string_view bytes) : bytes_(bytes) {}
    [[nodiscard]] bool done() const noexcept { return at_ >= bytes_.size(); }
    std::uint8_t next() { return done() ? 0 : static_cast<std::uint8_t>(bytes_[at_++]); }
    std::string take(std::size_t count) {
        const std::string_view part = bytes_.substr(std::min(at_, bytes_.size()), count);
        at_ += part.size();
        return std::string(part);
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// save() picks from Calls and Errors by position and size, so a change to either gives the same
// input bytes another meaning.
constexpr std::array Calls = {
    Call::Write,         Call::Fsync,    Call::Close,     Call::Rename, Call::CreateNew,
    Call::CreateUnnamed, Call::Truncate, Call::Fallocate, Call::Link,   Call::Chown,
    Call::Chmod,         Call::SetXattr, Call::Read,      Call::Access, Call::OpenExisting};
constexpr std::array Errors = {ENOSPC, EIO, EACCES, EDQUOT, EPERM, EROFS, EFBIG, EOPNOTSUPP};

struct World {
    testing::MemoryFileSystem memory;
    // Built from memory, so memory has to be declared before it.
    RollbackJournal journal{memory, JournalFolder};
    std::vector<ModelEntry> model;
    std::vector<ModelEntry> saved; // the model as last saved
    // Whether SecondName exists; checkFiles() counts on it for the number of files it expects.
    bool linked = false;
};

// Hands the same table back, so that it can be emptied inside an expression.
EntryTable& emptied(EntryTable& table) {
    table.removeAllEntries();
    return table;
}

std::vector<std::string> journals(World& world) {
    std::vector<std::string> names;
    (void)world.memory.readFolder(JournalFolder.c_str(), names);
    return names;
}

std::string checkFiles(World& world) {
    if (world.memory.openCount() != 0)
        return "a descriptor was left open";
    if (!journals(world).empty())
        return "a rollback journal was left behind: " + journals(world).front();
    const std::string* target = world.memory.file(TablePath);
    // The table's file if there is one, and its second name if linked: 2 with both, 0 before the
    // first save.
    const std::size_t expected = (target != nullptr ? 1u : 0u) + (world.linked ? 1u : 0u);
    if (world.memory.fileCount() != expected)
        return "a stray file was left beside the table";
    if (world.linked) {
        const std::string* second = world.memory.file(SecondName);
        if (target == nullptr || second == nullptr || *target != *second)
            return "the two names of the hard-linked file differ";
    }
    return {};
}

// Takes two bytes for the fault, saves, and judges the outcome by one of four cases: saved, failed
// without a reason, failed with the file damaged, or failed with the file as it was. An empty
// answer means the rules held, not that the save succeeded.
std::string save(World& world, EntryTable& table, Program& program) {
    const std::uint8_t choice = program.next();
    const std::uint8_t when = program.next();
    testing::FaultyFileSystem files(world.memory);
    // One choice in four injects no fault. A choice of 17 does, as 17 % 4 is 1: 17 % 15 is 2,
    // which picks Close, and 17 / 15 is 1, which picks EIO.
    if (choice % 4 != 0) {
        const Call call = Calls[choice % Calls.size()];
        const int error = Errors[(choice / Calls.size()) % Errors.size()];
        // The high bit of `when` chooses once or for good, and the low three bits give a number
        // from 0 to 7. So 0x82 means failOnce with 2.
        if ((when & 0x80) != 0)
            files.failOnce(call, error, when & 0x07);
        else
            files.failOn(call, error, when & 0x07);
    }
    // A copy, since the save may change the content behind the pointer. No value means there was
    // no file, which is not the same as an empty one.
    const std::optional<std::string> before =
        world.memory.file(TablePath) != nullptr
            ? std::optional<std::string>(*world.memory.file(TablePath))
            : std::nullopt;

    // Declared outside the block to outlive the file object, whose destructor has thus run before
    // the checks below look at the files.
    FileResult result = FileResult::success();
    {
        // The journal meets the same faults as the file.
        TalkTableFile file(files, RollbackJournal(files, JournalFolder));
        result = file.openForWriting(TablePath);
        if (result.ok())
            result = file.writeFrom(table);
    }
    // Checked whether the save succeeded or not, as neither may alter the table.
    if (std::string problem = differences(table, world.model); !problem.empty())
        return "saving changed the table: " + problem;
    const std::string* after = world.memory.file(TablePath);
    if (result.ok()) {
        if (after == nullptr || *after != fileOf(world.model))
            return "a save that succeeded did not write the model's bytes";
        world.saved = world.model;
    } else if (result.reason().empty()) {
        return "a failed save gave no reason";
    } else if (result.fileDamaged()) {
        // Left torn, a file written in place has a journal that gives it its old bytes back
        // the next time it is opened; only a close that failed after the new bytes were
        // flushed leaves none, and then the file holds them.
        if (journals(world).empty()) {
            // With no journal, the new bytes must be there in full, and they become what the next
            // reload is compared with.
            if (after == nullptr || *after != fileOf(world.model))
                return "a damaged save left neither its journal nor the new content: " +
                       result.reason();
            world.saved = world.model;
        } else {
            // Opened on the plain memory, so the playback meets none of the injected faults. The
            // old bytes come back, so world.saved stays as it is.
            TalkTableFile file(world.memory, world.journal);
            const FileResult opened = file.openForReading(TablePath);
            const std::string* restored = world.memory.file(TablePath);
            // Quiet when the file turned out to hold its old bytes still.
            if (!opened.ok() ||
                (!opened.note().empty() &&
                 opened.note().find("old content was put back") == std::string::npos))
                return "the journal of a damaged save was not played back: " + opened.note();
            if (!before || restored == nullptr || *restored != *before)
                return "the journal of a damaged save did not give the old bytes back";
        }
    } else if (before.has_value() != (after != nullptr) || (before && *before != *after)) {
        // A file that appeared or vanished counts as changed, as does one with other bytes.
        return "a failed save changed the file without saying so: " + result.reason();
    }
    return checkFiles(world);
}

std::string reload(World& world) {
    // Before a save has made a file there is nothing to load, and that breaks no rule.
    if (world.memory.file(TablePath) == nullptr)
        return {};
    static EntryTable reloaded;
    TalkTableFile file(world.memory, world.journal);
    if (!file.openForReading(TablePath).ok() || !file.readInto(emptied(reloaded)).ok())
        return "a saved file could not be loaded";
    // Compared with the model as last saved, not the current one, which later commands may have
    // changed.
    if (std::string problem = differences(reloaded, world.saved); !problem.empty())
        return "the saved file loads other than saved: " + problem;
    return checkFiles(world);
}

} // namespace

std::string checkEditSaveOn(std::string_view bytes) {
    static EntryTable table;
    // The table is static and keeps its entries from the call before, while the new World starts
    // with an empty model.
    emptied(table);
    World world;
    Program program(bytes);
    for (int command = 0; command < MaxCommands && !program.done(); ++command) {
        const std::uint8_t op = program.next();
        const std::uint32_t count = table.entryCount();
        std::string problem;
        // Two of the eight values append and one removes, so tables tend to grow.
        switch (op % 8) {
        case 0:
        case 1:
            if (count < MaxModelEntries) {
                table.appendBlankEntry();
                world.model.emplace_back();
            }
            break;
        case 2:
            if (count > 0) {
                table.removeLastEntry();
                world.model.pop_back();
            }
            break;
        case 3:
            if (count > 0) {
                const std::uint32_t index = program.next() % count;
                // The index byte is read first, then the length (0 to 47), then the text itself.
                const std::string text = program.take(program.next() % 48);
                table.setEntryText(index, text);
                ModelEntry& entry = world.model[index];
                entry.text = upToZero(text, std::string::npos);
                // The flag follows the name as it stands when the text is set, even if the text is
                // empty.
                entry.flag = entry.name.empty() ? 7 : 6;
            }
            break;
        case 4:
            if (count > 0) {
                const std::uint32_t index = program.next() % count;
                // Up to 29 bytes, so that some names run past the 22 that are kept.
                const std::string name = program.take(program.next() % 30);
                table.setMiscName(index, name);
                // The flag is left alone: an entry given a text while it had no name still has 7
                // after it gets one.
                world.model[index].name = upToZero(name, 22);
            }
            break;
        case 5:
            problem = save(world, table, program);
            break;
        case 6:
            problem = reload(world);
            break;
        case 7:
            // A second name for the file, or none again.
            if (world.linked) {
                (void)world.memory.unlink(SecondName.c_str());
                world.linked = false;
            } else if (world.memory.file(TablePath) != nullptr) {
                // Set only if the link was made, so that checkFiles() does not expect a second
                // name that is not there.
                world.linked = world.memory.linkat(AT_FDCWD, TablePath.c_str(), AT_FDCWD,
                                                   SecondName.c_str(), 0) == 0;
            }
            break;
        }
        if (!problem.empty())
            return problem;
    }
    // Without faults the last save must work and load back as the model.
    Program clean(std::string_view("\0\0", 2));
    // The first zero byte makes choice % 4 come to 0, so no fault is injected.
    if (std::string problem = save(world, table, clean); !problem.empty())
        return problem;
    // save() also answers an empty string for a failure that was properly reported, so whether the
    // file was written is asked here.
    if (world.memory.file(TablePath) == nullptr || world.saved.size() != world.model.size())
        return "a save without faults failed";
    return reload(world);
}

} // namespace parley::fuzz
