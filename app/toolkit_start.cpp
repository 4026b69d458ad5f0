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
    std::mutex heldLock; // the toolkit may start a thread of its own meanwhile
    std::vector<HeldMessage> held;
};

std::unique_ptr<Watch> watch;

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        // The toolkit's fatal message while it starts is the platform that could not open:
        // one line of ours instead of its paragraph and an abort.
        std::fputs(watch->noDisplayLine.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    const std::lock_guard lock(watch->heldLock);
    watch->held.push_back(
        {type, context.category != nullptr ? context.category : std::string(), text});
}

} // namespace

ToolkitStart::ToolkitStart(std::string noDisplayLine) {
    watch = std::make_unique<Watch>();
    watch->noDisplayLine = std::move(noDisplayLine);
    watch->previous = qInstallMessageHandler(holdMessage);
}

ToolkitStart::~ToolkitStart() {
    started();
}

void ToolkitStart::started() {
    if (watch == nullptr)
        return;
    qInstallMessageHandler(watch->previous);
    std::vector<HeldMessage> held;
    {
        const std::lock_guard lock(watch->heldLock);
        held.swap(watch->held);
    }
    const QtMessageHandler previous = watch->previous;
    watch.reset();
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(
            nullptr, 0, nullptr, message.category.empty() ? nullptr : message.category.c_str());
        if (previous != nullptr)
            previous(message.type, context, message.text);
    }
}

} // namespace parley::app
