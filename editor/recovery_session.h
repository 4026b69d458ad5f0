#pragma once

#include "editor/recovery_scheduler.h"
#include "editor/recovery_store.h"
#include "editor/unsaved_state.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace parley::shell {
class Dialog;
}
namespace parley::talktable {
class FileSystem;
struct FileIdentity;
} // namespace parley::talktable

namespace parley::editor {

class Document;

// The recovery copies of one window's document for one run: a copy while the table is
// unsaved, gone once it is saved again (a Save, or undo back to the saved state), kept when
// another table replaces it. The document's table is copied on the event loop; the folder is
// written on the scheduler's worker.
class RecoverySession {
public:
    // window: the running window whose timer `timerId` the scheduler uses. files, folder:
    // where the copies go. report: a failure to show the user.
    RecoverySession(Document& document, shell::Dialog& window, int timerId,
                    talktable::FileSystem& files, std::string folder,
                    std::function<void(const std::string&)> report);
    ~RecoverySession();
    RecoverySession(const RecoverySession&) = delete;
    RecoverySession& operator=(const RecoverySession&) = delete;

    [[nodiscard]] RecoveryStore& store() noexcept { return store_; }
    [[nodiscard]] talktable::FileSystem& files() noexcept { return files_; }
    // Why no copy can be kept; empty while copies are kept.
    [[nodiscard]] const std::string& problem() const noexcept { return problem_; }

    // The scheduler's timer fired.
    void timerFired();
    // The way out: the copy of an unsaved table is written now, on this thread. False when it
    // could not be (the reason then went to report).
    bool writeNow();
    // Another table is about to replace this one: its copy, when unsaved, is brought up to
    // date and kept; the table that follows gets copies of its own.
    void keepForReplacement();
    // Another table has just replaced this one.
    void replaced();
    // The document's current file was just read or written: `identity` as the read began or as
    // the write left it, and the hash of the bytes read or written (nothing of either: not
    // known). Taken from the Open and the Save themselves, which have the bytes in hand, so
    // that neither reads the file again and a file changed after them is told apart.
    void noteFile(const std::optional<talktable::FileIdentity>& identity,
                  std::optional<std::uint64_t> hash);
    // The texts' code page changed: an unsaved table's copy follows, to record it.
    void codePageChanged();
    // The table just became a recovered copy's (`record`): its steps and its file as recorded.
    void restored(const RecoveryRecord& record);
    // Whether `copy` is the copy of the table being edited now.
    [[nodiscard]] bool isCurrent(const StoredCopy& copy) const;

    // The absolute form of a path as the record keeps it.
    [[nodiscard]] static std::string absolute(const std::string& path);

private:
    void stateChanged(const UnsavedState& state);
    [[nodiscard]] std::optional<RecoverySnapshot> snapshot();

    class WindowTimer final : public RecoveryTimer {
    public:
        WindowTimer(shell::Dialog& window, int id) : window_(window), id_(id) {}
        void startRecoveryTimer(unsigned milliseconds) override;
        void stopRecoveryTimer() override;

    private:
        shell::Dialog& window_;
        int id_;
    };

    Document& document_;
    WindowTimer timer_;
    talktable::FileSystem& files_;
    RecoveryStore store_;
    std::function<void(const std::string&)> report_;
    std::string problem_;
    std::uint64_t slot_ = 1;
    std::uint64_t steps_ = 0;
    std::optional<FileFingerprint> identity_;
    bool wasUnsaved_ = false;
    bool problemShown_ = false;
    bool problemPending_ = false;
    RecoveryScheduler scheduler_;
    UnsavedState::SubscriptionId subscription_ = 0;
};

} // namespace parley::editor
