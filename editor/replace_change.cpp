#include "editor/replace_change.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace parley::editor {
namespace {

using talktable::DetachedEntry;
using talktable::EntryRecord;
using talktable::EntryTable;

// Steps of more than one row run with the list hidden, so that it draws once.
class HiddenWhile {
public:
    HiddenWhile(EntryRows& rows, std::size_t count) : rows_(rows), hidden_(count > 1) {
        if (hidden_)
            rows_.hideEntryList();
    }
    ~HiddenWhile() {
        if (hidden_)
            rows_.showEntryList();
    }
    HiddenWhile(const HiddenWhile&) = delete;
    HiddenWhile& operator=(const HiddenWhile&) = delete;

private:
    EntryRows& rows_;
    bool hidden_;
};

// The replaced entries, each with the state the table does not hold: undo and redo trade
// them with the table's, so both bring back every byte.
class EntriesReplaced final : public TableChange {
public:
    EntriesReplaced(std::vector<std::uint32_t> indexes, std::vector<DetachedEntry> others)
        : indexes_(std::move(indexes)), others_(std::move(others)) {}

    [[nodiscard]] std::string name() const override {
        if (indexes_.size() == 1)
            return "replace in entry " + std::to_string(indexes_.front());
        return "replace in " + std::to_string(indexes_.size()) + " entries";
    }
    void undo(EntryTable& table, EntryRows& rows) override { exchange(table, rows); }
    void redo(EntryTable& table, EntryRows& rows) override { exchange(table, rows); }

private:
    void exchange(EntryTable& table, EntryRows& rows) {
        {
            const HiddenWhile hidden(rows, indexes_.size());
            for (std::size_t i = 0; i < indexes_.size(); ++i) {
                table.exchangeEntry(indexes_[i], others_[i]);
                rows.updateEntryRow(indexes_[i]);
            }
        }
        rows.selectEntryRow(indexes_.front());
    }

    std::vector<std::uint32_t> indexes_;
    std::vector<DetachedEntry> others_;
};

// Gives entry index its new misc name and text, keeping the rest of its record; answers the
// entry as it was. Throws std::bad_alloc with the entry as it was.
DetachedEntry replaceOne(EntryTable& table, const ReplacePlan& plan,
                         const ReplacePlan::Change& change) {
    EntryRecord record = table.entryRecord(change.index);
    if (const std::optional<std::string_view> name = plan.miscNameOf(change)) {
        record.setMiscName(*name);
        record.refreshFlags();
    }
    // The entry's own text, when it keeps it, stays alive in `before` below.
    const std::string_view text = plan.textOf(change).value_or(table.entryTextBytes(change.index));
    // replaceEntry stores a text up to its first zero byte and sets flags byte 0; the whole
    // text and the record's own flags are put back over that.
    DetachedEntry before = table.replaceEntry(change.index, record, {});
    try {
        table.setEntryTextBytes(change.index, text);
    } catch (...) {
        table.exchangeEntry(change.index, before);
        throw;
    }
    EntryRecord& stored = table.entryRecord(change.index);
    const std::uint32_t size = stored.stringSize();
    stored = record;
    stored.setStringSize(size);
    return before;
}

} // namespace

std::unique_ptr<TableChange> applyReplacement(EntryTable& table, EntryRows& rows,
                                              const ReplacePlan& plan) {
    std::vector<std::uint32_t> indexes;
    std::vector<DetachedEntry> before;
    indexes.reserve(plan.changes.size());
    before.reserve(plan.changes.size());
    std::unique_ptr<TableChange> step;
    try {
        for (const ReplacePlan::Change& change : plan.changes) {
            before.push_back(replaceOne(table, plan, change));
            indexes.push_back(change.index);
        }
        // The allocation fails before the vectors move, if it does.
        step = std::make_unique<EntriesReplaced>(std::move(indexes), std::move(before));
    } catch (...) {
        // Every entry changed so far goes back as it was.
        for (std::size_t i = indexes.size(); i > 0; --i)
            table.exchangeEntry(indexes[i - 1], before[i - 1]);
        throw;
    }
    // The rows follow once the table holds every change.
    {
        const HiddenWhile hidden(rows, plan.changes.size());
        for (const ReplacePlan::Change& change : plan.changes)
            rows.updateEntryRow(change.index);
    }
    return step;
}

} // namespace parley::editor
