#pragma once

#include "editor/table_change.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace parley::editor {

// The steps of the run that can be taken back (undo) and made again (redo), newest last. It
// lives for the run only: Open replaces the table and clears it; Save leaves it as it is.
class EditHistory {
public:
    // A change just made: it becomes the next to undo, and the steps undone before it can no
    // longer be redone.
    void record(std::unique_ptr<TableChange> change);

    [[nodiscard]] bool canUndo() const noexcept { return !done_.empty(); }
    [[nodiscard]] bool canRedo() const noexcept { return !undone_.empty(); }
    // The name of the step that undo or redo would take; empty when there is none.
    [[nodiscard]] std::string undoName() const;
    [[nodiscard]] std::string redoName() const;

    // Each answers false, changing nothing, when there is no such step.
    bool undo(talktable::EntryTable& table, EntryRows& rows);
    bool redo(talktable::EntryTable& table, EntryRows& rows);

    // Forgets every step, and with them the entries and texts they held.
    void clear() noexcept;

    // Names the state the steps have brought the table to: the serial of the newest step done,
    // 0 before any. Every step recorded gets a serial of its own, never used again in the run,
    // so two positions are equal only when undo and redo came back to the same state.
    [[nodiscard]] std::uint64_t position() const noexcept {
        return done_.empty() ? 0 : done_.back().serial;
    }

private:
    struct Step {
        std::unique_ptr<TableChange> change;
        std::uint64_t serial;
    };
    using Steps = std::vector<Step>;

    // Moves the newest step of `from` to `to` once `apply` has run on it. Room on `to` is made
    // first, so that a step applied is never lost for want of it.
    template <class Apply> static bool moveStep(Steps& from, Steps& to, Apply apply);

    Steps done_;
    Steps undone_;
    std::uint64_t lastSerial_ = 0;
};

} // namespace parley::editor
