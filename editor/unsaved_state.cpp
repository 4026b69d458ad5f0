#include "editor/unsaved_state.h"

#include <cstddef>
#include <memory>
#include <utility>

namespace parley::editor {

bool UnsavedState::unsaved() const noexcept {
    if (!hasFile_)
        return entryCount_ > 0;
    return notKept_ || position_ != savedPosition_;
}

void UnsavedState::markSaved(std::uint64_t position, std::uint32_t entryCount) {
    hasFile_ = true;
    notKept_ = false;
    savedPosition_ = position;
    position_ = position;
    entryCount_ = entryCount;
    notify();
}

void UnsavedState::forgetFile(std::uint32_t entryCount) {
    hasFile_ = false;
    entryCount_ = entryCount;
    notify();
}

void UnsavedState::changed(std::uint64_t position, std::uint32_t entryCount) {
    position_ = position;
    entryCount_ = entryCount;
    notify();
}

void UnsavedState::changeNotKept(std::uint32_t entryCount) {
    notKept_ = true;
    entryCount_ = entryCount;
    notify();
}

UnsavedState::SubscriptionId UnsavedState::subscribe(Listener listener) {
    subscribers_.push_back({++lastId_, std::make_shared<Listener>(std::move(listener))});
    return lastId_;
}

void UnsavedState::unsubscribe(SubscriptionId id) noexcept {
    // While listeners are told, one only goes quiet: the one being told may be itself.
    for (Subscriber& each : subscribers_)
        if (each.id == id)
            each.id = 0;
    if (!notifying_)
        std::erase_if(subscribers_, [](const Subscriber& each) { return each.id == 0; });
}

void UnsavedState::notify() {
    // By index and without a copy: a listener may subscribe or unsubscribe while it is told,
    // and telling allocates nothing (it also follows a change that ran out of memory).
    notifying_ = true;
    for (std::size_t i = 0; i < subscribers_.size(); ++i) {
        if (subscribers_[i].id == 0)
            continue;
        // Held while it runs, should it unsubscribe itself or a subscription move the others.
        const std::shared_ptr<const Listener> listener = subscribers_[i].listener;
        if (*listener)
            (*listener)(*this);
    }
    notifying_ = false;
    std::erase_if(subscribers_, [](const Subscriber& each) { return each.id == 0; });
}

} // namespace parley::editor
