#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace parley::editor {

// Whether the table differs from its file. With a file, the table is saved while the history
// stands where it stood at the last Open or Save (undoing back there makes it saved again) and
// no change since was one the history could not keep. Without a file (or while the current
// file is not the one the table was read from or written to), the table is unsaved as soon as
// it holds an entry: there is work that no file keeps.
class UnsavedState {
public:
    // Told of every change of the table's state, whether or not it flips saved and unsaved;
    // a listener throws nothing.
    using Listener = std::function<void(const UnsavedState&)>;
    using SubscriptionId = std::uint64_t;

    [[nodiscard]] bool unsaved() const noexcept;

    // The table is what the current file holds (after an Open or a Save), with the history at
    // `position`.
    void markSaved(std::uint64_t position, std::uint32_t entryCount);
    // The current file no longer names the file the table was read from or written to (or
    // there is none).
    void forgetFile(std::uint32_t entryCount);
    // The table changed: the history stands at `position`, the table holds `entryCount`.
    void changed(std::uint64_t position, std::uint32_t entryCount);
    // The table changed in a way the history could not keep: unsaved until the next Save.
    void changeNotKept(std::uint32_t entryCount);

    [[nodiscard]] SubscriptionId subscribe(Listener listener);
    // Nothing for an id that is not subscribed.
    void unsubscribe(SubscriptionId id) noexcept;

private:
    void notify();

    bool hasFile_ = false;
    bool notKept_ = false;
    std::uint64_t savedPosition_ = 0;
    std::uint64_t position_ = 0;
    std::uint32_t entryCount_ = 0;
    struct Subscriber {
        SubscriptionId id;
        std::shared_ptr<const Listener> listener;
    };
    std::vector<Subscriber> subscribers_;
    SubscriptionId lastId_ = 0;
    bool notifying_ = false;
};

} // namespace parley::editor
