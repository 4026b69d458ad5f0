#include "editor/replace_change.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace parley::editor {
namespace {

using talktable::DetachedEntry;
using talktable::EntryRecord;
using talktable::EntryTable;

// The replaced entries, each with the state the table does not hold: undo and redo trade
// them with the table's, so both bring back every byte.
class EntriesReplaced final : public TableChange {
public:
    EntriesReplaced(std::vector<std::uint32_t> indexes, std::vector<DetachedEntry> others)
        : indexes_(std::move(indexes)), others_(std::move(others)) {}

    [[nodiscard]] const std::vector<std::uint32_t>& indexes() const noexcept { return indexes_; }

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

// Gives entry index its new misc name and text (nullopt: keeps its own), keeping the rest
// of its record; answers the entry as it was. Throws std::bad_alloc with the entry as it was.
DetachedEntry replaceOne(EntryTable& table, std::uint32_t index,
                         std::optional<std::string_view> name,
                         std::optional<std::string_view> newText) {
    EntryRecord record = table.entryRecord(index);
    if (name) {
        record.setMiscName(*name);
        record.refreshFlags();
    }
    // The entry's own text, when it keeps it, stays alive in `before` below.
    const std::string_view text = newText.value_or(table.entryTextBytes(index));
    // replaceEntry stores a text up to its first zero byte and sets flags byte 0; the whole
    // text and the record's own flags are put back over that.
    DetachedEntry before = table.replaceEntry(index, record, {});
    try {
        table.setEntryTextBytes(index, text);
    } catch (...) {
        table.exchangeEntry(index, before);
        throw;
    }
    EntryRecord& stored = table.entryRecord(index);
    const std::uint32_t size = stored.stringSize();
    stored = record;
    stored.setStringSize(size);
    return before;
}

} // namespace

ReplaceResult replaceInTable(EntryTable& table, EntryRows& rows, const TextReplacer& replacer,
                             std::optional<std::uint32_t> only) {
    using Outcome = EntryReplacement::Outcome;
    ReplaceResult result;
    if (!replacer.valid())
        return result;
    std::uint32_t first = 0;
    std::uint32_t end = table.entryCount();
    if (only) {
        if (*only >= end)
            return result;
        first = *only;
        end = *only + 1;
    }
    std::vector<std::uint32_t> indexes;
    std::vector<DetachedEntry> before;
    // Every change so far goes back as it was.
    const auto takeBack = [&] {
        for (std::size_t i = indexes.size(); i > 0; --i)
            table.exchangeEntry(indexes[i - 1], before[i - 1]);
    };
    TextReplacer::Fields fields;
    try {
        for (std::uint32_t index = first; index < end; ++index) {
            const std::string_view text = table.entryTextBytes(index);
            replacer.replaceFields(table.miscNameText(index), text, fields);
            switch (fields.outcome) {
            case Outcome::NoMatch:
                break;
            case Outcome::Unchanged:
                ++result.unchanged;
                break;
            case Outcome::Refused:
                result.refused.push_back({index, fields.refusal});
                break;
            case Outcome::Failed:
                takeBack();
                return ReplaceResult{nullptr, 0, {}, 0, index, std::move(fields.error)};
            case Outcome::Replaced: {
                std::optional<std::string_view> name;
                if (fields.name.outcome == Outcome::Replaced)
                    name = fields.name.bytes;
                std::optional<std::string_view> newText;
                if (fields.body.outcome == Outcome::Replaced) {
                    fields.body.bytes += text.substr(fields.hiddenAt); // what the list hides
                    newText = fields.body.bytes;
                }
                // Room first, so that an entry once changed is always noted.
                if (before.size() == before.capacity())
                    before.reserve(std::max<std::size_t>(64, before.size() * 2));
                if (indexes.size() == indexes.capacity())
                    indexes.reserve(std::max<std::size_t>(64, indexes.size() * 2));
                before.push_back(replaceOne(table, index, name, newText));
                indexes.push_back(index);
                break;
            }
            }
        }
        if (!indexes.empty()) {
            // The allocation fails before the vectors move, if it does.
            result.changed = static_cast<std::uint32_t>(indexes.size());
            result.step = std::make_unique<EntriesReplaced>(std::move(indexes), std::move(before));
        }
    } catch (...) {
        takeBack();
        throw;
    }
    // The rows follow once the table holds every change.
    if (result.step) {
        const auto& changedRows = static_cast<const EntriesReplaced&>(*result.step).indexes();
        const HiddenWhile hidden(rows, changedRows.size());
        for (const std::uint32_t index : changedRows)
            rows.updateEntryRow(index);
    }
    return result;
}

} // namespace parley::editor
