#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace parley::shell {

// The program's settings kept from one run to the next: values by key. Keys are ASCII names
// joined by "/" ("window/width"); values are bytes (a path as the file system has it). What is
// set reaches the store's file at flush(), or soon after flushSoon(), written whole so that a
// run that ends half-way leaves the old file.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    [[nodiscard]] virtual std::optional<std::string> value(std::string_view key) const = 0;
    virtual void setValue(std::string_view key, std::string_view value) = 0;
    // The key, and every key below it ("recent" takes "recent/1" with it).
    virtual void remove(std::string_view key) = 0;
    // Writes what was set, now; false when the file could not be written. The program calls it
    // on every way out of a run.
    virtual bool flush() = 0;
    // What was set is to be written, but not on the way of what the user waits for: once the
    // program has had a moment's rest, changes made meanwhile in the same write, and at the
    // latest at flush() or the store's end.
    virtual void flushSoon() = 0;
};

} // namespace parley::shell
