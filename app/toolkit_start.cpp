#include "app/toolkit_start.h"

#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace parley::app {
namespace {

struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};

struct Watch {
    std::string noDisplayLine;
    QtMessageHandler previous = nullptr;
    std::vector<HeldMessage> held;
};

// The toolkit may start a thread of its own meanwhile, whose messages come here too.
std::mutex watchLock;
std::unique_ptr<Watch> watch;

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const std::lock_guard lock(watchLock);
    if (watch == nullptr)
        return; // a message that raced the end of the watch
    if (type == QtFatalMsg) {
        // The toolkit's fatal message while it starts is the platform that could not open:
        // one line of ours instead of its paragraph and an abort.
        std::fputs(watch->noDisplayLine.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    watch->held.push_back(
        {type, context.category != nullptr ? context.category : std::string(), text});
}

} // namespace

ToolkitStart::ToolkitStart(std::string noDisplayLine) {
    auto started = std::make_unique<Watch>();
    started->noDisplayLine = std::move(noDisplayLine);
    const std::lock_guard lock(watchLock);
    watch = std::move(started);
    watch->previous = qInstallMessageHandler(holdMessage);
}

ToolkitStart::~ToolkitStart() {
    started();
}

void ToolkitStart::started() {
    std::unique_ptr<Watch> ended;
    {
        const std::lock_guard lock(watchLock);
        if (watch == nullptr)
            return;
        qInstallMessageHandler(watch->previous);
        ended = std::move(watch);
    }
    for (const HeldMessage& message : ended->held) {
        const QMessageLogContext context(
            nullptr, 0, nullptr, message.category.empty() ? nullptr : message.category.c_str());
        if (ended->previous != nullptr)
            ended->previous(message.type, context, message.text);
    }
}

} // namespace parley::app
