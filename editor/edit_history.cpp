/*
 * Holds the steps in two stacks, done and undone; undo and redo each take the last step of one,
 * apply it and move it to the other.
 */
#include "editor/edit_history.h"

#include <utility>

namespace parley::editor {

template <class Apply> bool EditHistory::moveStep(Steps& from, Steps& to, Apply apply) {
    if (from.empty())
        return false;
    // Room is made before the table is touched, so running out of memory cannot leave a step
    // applied but on the wrong stack. Capacity grows 1, 3, 7.
    if (to.size() == to.capacity())
        to.reserve(2 * to.size() + 1);
    apply(*from.back().change);
    to.push_back(std::move(from.back()));
    from.pop_back();
    return true;
}

void EditHistory::record(std::unique_ptr<TableChange> change) {
    if (change == nullptr)
        return;
    done_.push_back({std::move(change), ++lastSerial_});
    // Cleared only after the new step is stored, so a failed push keeps the steps to redo.
    undone_.clear();
}

std::string EditHistory::undoName() const {
    return done_.empty() ? std::string() : done_.back().change->name();
}

std::string EditHistory::redoName() const {
    return undone_.empty() ? std::string() : undone_.back().change->name();
}

bool EditHistory::undo(talktable::EntryTable& table, EntryRows& rows) {
    return moveStep(done_, undone_, [&](TableChange& step) { step.undo(table, rows); });
}

bool EditHistory::redo(talktable::EntryTable& table, EntryRows& rows) {
    return moveStep(undone_, done_, [&](TableChange& step) { step.redo(table, rows); });
}

void EditHistory::clear() noexcept {
    done_.clear();
    undone_.clear();
}

} // namespace parley::editor
