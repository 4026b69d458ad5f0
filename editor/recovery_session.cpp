/*
 * Ties one document's unsaved state to its recovery copy. Notices from the document reach
 * stateChanged(), which asks the scheduler for a copy or, once the table is saved, has the copy
 * discarded; the scheduler calls back snapshot(), which builds the table's bytes and a record from
 * identity_, steps_ and slot_. When the window gets another table, keepForReplacement() must run
 * before the change and replaced() after it, so that the old copy stays under the old slot number.
 * The one window timer also carries the message that no copies can be kept.
 */
#include "editor/recovery_session.h"

#include "editor/document.h"
#include "editor/main_dialog.h"
#include "editor/recovery_identity.h"
#include "shell/dialog.h"
#include "talktable/file_identity.h"
#include "talktable/talk_table_file.h"

#include <chrono>
#include <unistd.h>

namespace parley::editor {
namespace {

// A page that encodingChoices() does not list is recorded as 1252, the record's own default.
unsigned windowsNumberOf(talktable::CodePage page) {
    for (const EncodingChoice& choice : encodingChoices())
        if (choice.page == page)
            return choice.windowsNumber;
    return 1252;
}

} // namespace

void RecoverySession::WindowTimer::startRecoveryTimer(unsigned milliseconds) {
    window_.startTimer(id_, milliseconds);
}

void RecoverySession::WindowTimer::stopRecoveryTimer() {
    window_.stopTimer(id_);
}

// scheduler_ is declared after store_, timer_ and report_ and is therefore destroyed before them;
// its destructor joins the worker, which may still be writing through store_.
RecoverySession::RecoverySession(Document& document, shell::Dialog& window, int timerId,
                                 talktable::FileSystem& files, std::string folder,
                                 std::function<void(const std::string&)> report)
    : document_(document), timer_(window, timerId), files_(files),
      store_(files, std::move(folder), RecoveryWriter::thisProcess()), report_(std::move(report)),
      scheduler_(
          store_, timer_, [this] { return snapshot(); },
          [this](const std::string& problem) {
              if (report_)
                  report_(problem);
          }) {
    if (!store_.open(problem_) && problem_.empty())
        problem_ = "Recovery copies cannot be kept.";
    subscription_ =
        document_.unsavedState().subscribe([this](const UnsavedState& s) { stateChanged(s); });
    wasUnsaved_ = document_.unsaved();
}

RecoverySession::~RecoverySession() {
    document_.unsavedState().unsubscribe(subscription_);
}

// Puts the working folder before a relative path: in /home/u, a.tlk becomes /home/u/a.tlk, and in
// / it becomes /a.tlk without a doubled slash. When getcwd fails the path comes back as it was,
// and "." or ".." inside it are not resolved.
std::string RecoverySession::absolute(const std::string& path) {
    if (path.empty() || path.front() == '/')
        return path;
    std::string folder(4096, '\0');
    if (::getcwd(folder.data(), folder.size()) == nullptr)
        return path;
    folder.resize(folder.find('\0'));
    return folder + (folder.back() == '/' ? "" : "/") + path;
}

void RecoverySession::stateChanged(const UnsavedState& state) {
    if (!state.unsaved()) {
        // discard() waits for the worker, so it is skipped when nothing was unsaved before.
        if (wasUnsaved_ || steps_ > 0)
            scheduler_.discard(slot_);
        wasUnsaved_ = false;
        steps_ = 0;
        return;
    }
    wasUnsaved_ = true;
    ++steps_;
    if (!store_.isOpen()) {
        // Said once, after the first change that would have had a copy: from the event loop,
        // once the command that made it is done.
        if (!problemShown_) {
            problemShown_ = true;
            problemPending_ = true;
            timer_.startRecoveryTimer(1);
        }
        return;
    }
    scheduler_.changed();
}

std::optional<RecoverySnapshot> RecoverySession::snapshot() {
    if (!document_.unsaved() || !store_.isOpen())
        return std::nullopt;
    RecoverySnapshot snapshot;
    snapshot.slot = slot_;
    const talktable::FileResult taken =
        talktable::tableFileBytes(document_.table(), snapshot.bytes);
    if (!taken.ok()) {
        if (report_)
            report_("No recovery copy of the table can be made: " + taken.reason());
        return std::nullopt;
    }
    RecoveryRecord& record = snapshot.record;
    if (!document_.currentPath().empty())
        record.file = absolute(document_.currentPath());
    record.identity = identity_;
    record.codePage = windowsNumberOf(document_.codePage());
    record.time = std::chrono::duration_cast<std::chrono::seconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    record.steps = steps_;
    return snapshot;
}

void RecoverySession::timerFired() {
    if (problemPending_) {
        timer_.stopRecoveryTimer();
        problemPending_ = false;
        if (report_)
            report_(problem_ + " Editing goes on; save to keep your changes.");
        return;
    }
    scheduler_.timerFired();
}

bool RecoverySession::writeNow() {
    if (!store_.isOpen() || !document_.unsaved())
        return true;
    return scheduler_.writeNow();
}

void RecoverySession::keepForReplacement() {
    if (document_.unsaved())
        (void)writeNow();
}

// If the old table had slot 1, its record name goes on ending in -1.json and the next table writes
// -2.json. The counters start over, so that a first notice that the new table is saved does not
// discard anything.
void RecoverySession::replaced() {
    // The copy stays under its slot; the table that came is another one.
    ++slot_;
    steps_ = 0;
    wasUnsaved_ = false;
    identity_.reset();
}

// A fingerprint needs both the identity and the hash; with either missing, the earlier one is
// dropped so that it cannot describe the wrong state of the file.
void RecoverySession::noteFile(const std::optional<talktable::FileIdentity>& identity,
                               std::optional<std::uint64_t> hash) {
    if (document_.currentPath().empty() || !identity || !hash)
        identity_.reset();
    else
        identity_ = fingerprintOf(*identity, *hash);
}

void RecoverySession::codePageChanged() {
    if (document_.unsaved() && store_.isOpen())
        scheduler_.changed();
}

// Keeps the recorded identity, so the next copy still says which state of the file the changes
// started from. Counting goes on from the record: after 12 recorded steps the next change is the
// 13th.
void RecoverySession::restored(const RecoveryRecord& record) {
    identity_ = record.identity;
    steps_ = record.steps;
    scheduler_.changed();
}

// slotOf() gives nothing for another process's copy, and an empty optional equals no number.
bool RecoverySession::isCurrent(const StoredCopy& copy) const {
    return store_.slotOf(copy) == slot_;
}

} // namespace parley::editor
