#include "shell/qt/run_ending_watch.h"

#include "shell/application.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace parley::shell::qt {
namespace {

constexpr std::array<int, 3> EndingSignals{SIGTERM, SIGINT, SIGHUP};

// The write end of the pipe, for the handlers: only async-signal-safe calls there.
volatile std::sig_atomic_t signalPipe = -1;
struct sigaction previous[EndingSignals.size()];

void noteSignal(int number) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    if (signalPipe >= 0)
        (void)!::write(signalPipe, &byte, 1);
    // A second one ends the process at once, should the event loop never come to the first.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    (void)::sigaction(number, &fallback, nullptr);
    errno = saved;
}

void tellApplication(RunEnding why) {
    if (Application* application = Application::instance())
        application->onRunEnding(why);
}

} // namespace

RunEndingWatch::RunEndingWatch() {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipe_[0] = pipe_[1] = -1;
    } else {
        signalPipe = pipe_[1];
        notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, &RunEndingWatch::signalArrived);
        for (std::size_t i = 0; i < EndingSignals.size(); ++i) {
            // A signal the program was started to ignore (nohup) stays ignored.
            if (::sigaction(EndingSignals[i], nullptr, &previous[i]) == 0 &&
                previous[i].sa_handler == SIG_IGN)
                continue;
            struct sigaction action {};
            action.sa_handler = noteSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            (void)::sigaction(EndingSignals[i], &action, &previous[i]);
        }
    }
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Asked before the session ends; the program needs no interaction for it.
        connect(application, &QGuiApplication::commitDataRequest, this, &RunEndingWatch::commitData,
                Qt::DirectConnection);
    }
}

RunEndingWatch::~RunEndingWatch() {
    if (pipe_[1] < 0)
        return;
    for (std::size_t i = 0; i < EndingSignals.size(); ++i)
        (void)::sigaction(EndingSignals[i], &previous[i], nullptr);
    signalPipe = -1;
    notifier_.reset();
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void RunEndingWatch::signalArrived() {
    unsigned char number = 0;
    if (::read(pipe_[0], &number, 1) != 1)
        return;
    tellApplication(RunEnding::Signal);
    // Ended by the signal itself, as without this handling, so that whoever sent it sees so.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    (void)::sigaction(number, &fallback, nullptr);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, number);
    (void)::sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
    (void)::raise(number);
    ::_exit(128 + number); // a signal that did not end it (ignored by the parent's choice)
}

void RunEndingWatch::commitData(QSessionManager&) {
    tellApplication(RunEnding::SessionEnd);
}

} // namespace parley::shell::qt
