#pragma once

#include "talktable/safe_save.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace parley::tlktool {

// Where a command's output goes, piece by piece, so that no output needs to be held whole.
// Both calls throw Failure when the bytes cannot be written.
class OutputSink {
public:
    virtual ~OutputSink() = default;
    virtual void write(std::string_view chunk) = 0;
    // Every byte has been given; a file output becomes the complete file only now.
    virtual void finish() = 0;
};

// Standard output, written as the pieces come.
class StandardOutputSink final : public OutputSink {
public:
    void write(std::string_view chunk) override;
    void finish() override {}
};

// The output kept in memory, for callers that want it as one string.
class StringSink final : public OutputSink {
public:
    void write(std::string_view chunk) override { bytes_.append(chunk); }
    void finish() override {}
    [[nodiscard]] std::string take() noexcept { return std::move(bytes_); }

private:
    std::string bytes_;
};

// A file, written through the core's safe save as the pieces come: nothing on disk changes
// unless finish() succeeds, and no more than the save's own buffer is held.
class FileSink final : public OutputSink {
public:
    explicit FileSink(std::string path) : path_(std::move(path)) {}
    void write(std::string_view chunk) override;
    void finish() override;

private:
    std::string path_;
    // Opened at the first piece, so that an output refused before it writes anything never
    // touches the file; until commit the old file stays as it was.
    talktable::SafeSave save_;
    bool opened_ = false;
};

// "-" is standard output; any other name a file (a file named "-" is "./-").
[[nodiscard]] std::unique_ptr<OutputSink> openOutput(const std::string& path);

// Gathers small appends into pieces of PieceSize bytes for a sink: whatever the output's size,
// no more than one piece is held here. Offers the parts of std::string's interface that the
// writers of text use, so that one writer fills a string or a sink alike.
class ChunkedOutput {
public:
    static constexpr std::size_t PieceSize = std::size_t{1} << 16;

    explicit ChunkedOutput(OutputSink& sink);
    ChunkedOutput(const ChunkedOutput&) = delete;
    ChunkedOutput& operator=(const ChunkedOutput&) = delete;

    void append(const char* data, std::size_t size);
    void append(std::string_view bytes) { append(bytes.data(), bytes.size()); }
    void push_back(char c) {
        if (buffer_.size() >= PieceSize)
            flush();
        buffer_.push_back(c);
    }
    ChunkedOutput& operator+=(std::string_view bytes) {
        append(bytes);
        return *this;
    }
    ChunkedOutput& operator+=(char c) {
        push_back(c);
        return *this;
    }
    // Writes what is held and finishes the sink.
    void finish();

private:
    void flush();

    OutputSink& sink_;
    std::string buffer_;
};

} // namespace parley::tlktool
