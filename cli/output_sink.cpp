/*
 * Carries output from ChunkedOutput, which gathers small appends, to a sink that writes to
 * standard output or through a safe save. finish has to come last: it hands over the bytes still
 * held, and only then does a file sink commit.
 */
#include "cli/output_sink.h"

#include "cli/support.h"

#include "talktable/talk_table_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace parley::tlktool {

void StandardOutputSink::write(std::string_view chunk) {
    const char* data = chunk.data();
    std::size_t left = chunk.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, left);
        if (written < 0) {
            // A signal that came before a byte was written is no failure; the same bytes are tried
            // again.
            if (errno == EINTR)
                continue;
            throw Failure(talktable::withReason("Writing the output failed", std::strerror(errno)));
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

void FileSink::write(std::string_view chunk) {
    if (!opened_) {
        openOutputFile(path_, save_);
        opened_ = true;
    }
    checkOutputFile(path_, save_.write(chunk));
}

void FileSink::finish() {
    // With no bytes at all write never ran, so the file is opened here and an empty output is
    // still committed.
    if (!opened_) {
        openOutputFile(path_, save_);
        opened_ = true;
    }
    checkOutputFile(path_, save_.commit());
}

std::unique_ptr<OutputSink> openOutput(const std::string& path) {
    if (path == "-")
        return std::make_unique<StandardOutputSink>();
    return std::make_unique<FileSink>(path);
}

ChunkedOutput::ChunkedOutput(OutputSink& sink) : sink_(sink) {
    buffer_.reserve(PieceSize);
}

void ChunkedOutput::append(const char* data, std::size_t size) {
    if (buffer_.size() + size <= PieceSize) {
        buffer_.append(data, size);
        return;
    }
    // Held bytes go first to keep the order. An append of 150000 then sends two pieces of 65536
    // and keeps 18928.
    flush();
    // A piece of its own size or more goes straight through, in pieces of the usual size.
    while (size >= PieceSize) {
        sink_.write(std::string_view(data, PieceSize));
        data += PieceSize;
        size -= PieceSize;
    }
    buffer_.append(data, size);
}

void ChunkedOutput::finish() {
    flush();
    sink_.finish();
}

void ChunkedOutput::flush() {
    if (buffer_.empty())
        return;
    sink_.write(buffer_);
    buffer_.clear();
}

} // namespace parley::tlktool
