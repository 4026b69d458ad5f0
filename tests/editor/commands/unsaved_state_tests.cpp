// Whether the table differs from its file, on its own: the history's position against the one
// at the last Open or Save, what the history could not keep, and a table without a file.

#include "editor/unsaved_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace parley::editor {
namespace {

TEST(UnsavedState, FollowsTheHistorysPositionAgainstTheLastOpenOrSave) {
    struct Step {
        const char* what;
        std::function<void(UnsavedState&)> apply;
        bool unsaved;
    };
    const Step steps[] = {
        {"a new run: no file, no entries", [](UnsavedState&) {}, false},
        {"New without a file", [](UnsavedState& s) { s.changed(1, 1); }, true},
        {"undone: nothing is left to keep", [](UnsavedState& s) { s.changed(0, 0); }, false},
        {"opened", [](UnsavedState& s) { s.markSaved(0, 5); }, false},
        {"an edit", [](UnsavedState& s) { s.changed(2, 5); }, true},
        {"a second edit", [](UnsavedState& s) { s.changed(3, 5); }, true},
        {"both undone: back where Open left it", [](UnsavedState& s) { s.changed(0, 5); }, false},
        {"redone", [](UnsavedState& s) { s.changed(2, 5); }, true},
        {"saved there", [](UnsavedState& s) { s.markSaved(2, 5); }, false},
        {"undone past the save", [](UnsavedState& s) { s.changed(0, 5); }, true},
        {"a new step where the saved one was", [](UnsavedState& s) { s.changed(4, 5); }, true},
        {"a change the history could not keep", [](UnsavedState& s) { s.changeNotKept(5); }, true},
        {"undone back to the saved position: still unsaved",
         [](UnsavedState& s) {
             s.markSaved(4, 5);
             s.changeNotKept(5);
             s.changed(4, 5);
         },
         true},
        {"Save clears it", [](UnsavedState& s) { s.markSaved(4, 5); }, false},
        {"Save as a file that then cannot be read: no file holds it",
         [](UnsavedState& s) { s.forgetFile(5); }, true},
        {"the same, on an empty table", [](UnsavedState& s) { s.forgetFile(0); }, false},
    };
    UnsavedState state;
    for (const Step& step : steps) {
        step.apply(state);
        EXPECT_EQ(state.unsaved(), step.unsaved) << step.what;
    }
}

TEST(UnsavedState, TellsEverySubscriberOfEveryChangeUntilItUnsubscribes) {
    UnsavedState state;
    std::vector<std::string> told;
    const auto first = state.subscribe(
        [&](const UnsavedState& s) { told.push_back(s.unsaved() ? "1 unsaved" : "1 saved"); });
    const auto second = state.subscribe(
        [&](const UnsavedState& s) { told.push_back(s.unsaved() ? "2 unsaved" : "2 saved"); });

    state.markSaved(0, 3);
    state.changed(1, 3);
    state.changed(2, 3); // no flip, still told: a recovery copy must follow each change
    state.unsubscribe(first);
    state.changed(0, 3);
    state.unsubscribe(second);
    state.unsubscribe(second); // a second time does nothing
    state.changed(5, 3);
    EXPECT_EQ(told, (std::vector<std::string>{"1 saved", "2 saved", "1 unsaved", "2 unsaved",
                                              "1 unsaved", "2 unsaved", "2 saved"}));
}

TEST(UnsavedState, AListenerMayUnsubscribeItselfOrSubscribeAnotherWhileTold) {
    UnsavedState state;
    int once = 0;
    int later = 0;
    UnsavedState::SubscriptionId self = 0;
    self = state.subscribe([&](const UnsavedState&) {
        ++once;
        state.unsubscribe(self);
        static_cast<void>(state.subscribe([&](const UnsavedState&) { ++later; }));
    });
    state.changed(1, 1);
    state.changed(2, 1);
    EXPECT_EQ(once, 1);
    // Subscribed while the first change was told: told of it as well, then of the second.
    EXPECT_EQ(later, 2);
}

} // namespace
} // namespace parley::editor
