#include "talktable/code_page_detection.h"

#include <uchardet/uchardet.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace parley::talktable {
namespace {

// What the detector names, as the windows page that reads those bytes as the same letters.
// ISO-8859-1/-2/-7/-9/-8/-13 place their letters where windows-1252/-1250/-1253/-1254/-1255/
// -1257 have them; the detector prefers the ISO name when no byte from 0x80 to 0x9F occurs.
constexpr std::array<std::pair<std::string_view, CodePage>, 16> Names{{
    {"WINDOWS-1250", CodePage::Windows1250},
    {"WINDOWS-1251", CodePage::Windows1251},
    {"WINDOWS-1252", CodePage::Windows1252},
    {"WINDOWS-1253", CodePage::Windows1253},
    {"WINDOWS-1254", CodePage::Windows1254},
    {"WINDOWS-1255", CodePage::Windows1255},
    {"WINDOWS-1256", CodePage::Windows1256},
    {"WINDOWS-1257", CodePage::Windows1257},
    {"WINDOWS-1258", CodePage::Windows1258},
    {"ISO-8859-1", CodePage::Windows1252},
    {"ISO-8859-15", CodePage::Windows1252},
    {"ISO-8859-2", CodePage::Windows1250},
    {"ISO-8859-7", CodePage::Windows1253},
    {"ISO-8859-9", CodePage::Windows1254},
    {"ISO-8859-8", CodePage::Windows1255},
    {"ISO-8859-13", CodePage::Windows1257},
}};

std::string upperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool nonAscii(char c) noexcept {
    return static_cast<unsigned char>(c) >= 0x80;
}

// Eight bytes at a time: every text of a large table is asked, and most hold none.
bool hasNonAscii(std::string_view bytes) noexcept {
    const char* at = bytes.data();
    std::size_t left = bytes.size();
    for (; left >= 8; at += 8, left -= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, 8);
        if ((word & 0x8080808080808080ULL) != 0)
            return true;
    }
    return std::any_of(at, at + left, nonAscii);
}

std::size_t nonAsciiBytes(std::string_view bytes) noexcept {
    return static_cast<std::size_t>(std::count_if(bytes.begin(), bytes.end(), nonAscii));
}

struct DetectorDeleter {
    void operator()(uchardet_t detector) const noexcept { uchardet_delete(detector); }
};

// The detector's verdict on one sample: its name for it, empty when it cannot tell.
std::string detectorName(std::string_view bytes) {
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, DetectorDeleter> detector(
        uchardet_new());
    if (!detector)
        throw std::bad_alloc();
    if (uchardet_handle_data(detector.get(), bytes.data(), bytes.size()) != 0)
        throw std::bad_alloc(); // its one failure: no memory
    uchardet_data_end(detector.get());
    const char* name = uchardet_get_charset(detector.get());
    return name != nullptr ? upperAscii(name) : std::string();
}

std::optional<CodePage> pageNamed(std::string_view name) noexcept {
    for (const auto& [known, page] : Names)
        if (known == name)
            return page;
    return std::nullopt;
}

CodePageGuess verdict(std::string_view bytes) {
    CodePageGuess guess;
    if (nonAsciiBytes(bytes) == 0) {
        guess.kind = CodePageGuess::Kind::AsciiOnly;
        guess.detected = "ASCII";
        return guess;
    }
    guess.detected = detectorName(bytes);
    guess.page = pageNamed(guess.detected);
    guess.kind = guess.page                  ? CodePageGuess::Kind::Found
                 : guess.detected.empty()    ? CodePageGuess::Kind::Unknown
                 : guess.detected == "ASCII" ? CodePageGuess::Kind::AsciiOnly
                                             : CodePageGuess::Kind::Other;
    return guess;
}

} // namespace

CodePageGuess detectCodePage(std::string_view bytes) {
    CodePageGuess guess = verdict(bytes);
    if (guess.kind != CodePageGuess::Kind::Found)
        return guess;
    // The same question on parts of the sample, cut where a line or word ends.
    constexpr std::size_t Parts = 8;
    std::size_t asked = 0;
    std::size_t agreeing = 0;
    std::size_t partsAsked = 0;
    std::size_t from = 0;
    for (std::size_t part = 1; part <= Parts && from < bytes.size(); ++part) {
        std::size_t to = std::max(from, part == Parts ? bytes.size() : bytes.size() * part / Parts);
        while (to < bytes.size() && to > from && bytes[to - 1] != '\n' && bytes[to - 1] != ' ')
            ++to;
        const std::string_view slice = bytes.substr(from, to - from);
        from = to;
        if (nonAsciiBytes(slice) == 0)
            continue; // says nothing of the page
        asked += slice.size();
        ++partsAsked;
        if (pageNamed(detectorName(slice)) == guess.page)
            agreeing += slice.size();
    }
    // Too short a sample to ask four parts of cannot show a verdict to be stable: the parts it
    // lacks count as not agreeing.
    constexpr std::size_t FewestParts = 4;
    guess.confidence =
        static_cast<int>(agreeing * 100 / asked * std::min(partsAsked, FewestParts) / FewestParts);
    return guess;
}

namespace {

// Enough for a verdict on any real table, and a bound on the time a large one takes (the
// detector reads some 2-7 MB a second, Cyrillic the slowest).
constexpr std::size_t Sample = std::size_t{512} << 10;
// What the detector is asked about first, the same sample size as the editor's: real texts
// give a verdict of which every part is sure from a few hundred bytes, and this takes some
// 2-4 ms against up to 500 ms for Sample, which only a verdict not sure of every part needs.
constexpr std::size_t FirstSample = CodePageSampleBytes;

} // namespace

void CodePageSample::add(std::string_view bytes) {
    if (hasNonAscii(bytes))
        addNonAscii(bytes);
}

void CodePageSample::addNonAscii(std::string_view leading) {
    if (seen_++ % stride_ != 0)
        return;
    kept_.append(leading.substr(0, MaxPiece));
    kept_.push_back('\n');
    ends_.push_back(kept_.size());
    // Twice the sample at most: every other piece goes, and from now on every other one of
    // those to come, so that what is kept stays spread evenly over what has passed.
    if (kept_.size() > 2 * Sample)
        thin();
}

void CodePageSample::thin() {
    std::string kept;
    std::vector<std::size_t> ends;
    kept.reserve(kept_.size() / 2 + MaxPiece);
    ends.reserve(ends_.size() / 2 + 1);
    for (std::size_t k = 0; k < ends_.size(); k += 2) {
        const std::size_t start = k == 0 ? 0 : ends_[k - 1];
        kept.append(kept_, start, ends_[k] - start);
        ends.push_back(kept.size());
    }
    kept_ = std::move(kept);
    ends_ = std::move(ends);
    stride_ *= 2;
}

std::string CodePageSample::sampleOf(std::size_t limit) const {
    if (kept_.size() <= limit)
        return kept_;
    // A piece is taken while the sample is behind its share of what has been passed.
    std::string sample;
    sample.reserve(limit);
    std::size_t start = 0;
    for (const std::size_t end : ends_) {
        if (sample.size() >= limit)
            break;
        if (static_cast<double>(sample.size()) <= static_cast<double>(end) *
                                                      static_cast<double>(limit) /
                                                      static_cast<double>(kept_.size()))
            sample.append(kept_, start, std::min(end - start, limit - sample.size()));
        start = end;
    }
    return sample;
}

CodePageGuess CodePageSample::guess() const {
    if (kept_.size() > FirstSample) {
        CodePageGuess first = detectCodePage(sampleOf(FirstSample));
        if (first.kind == CodePageGuess::Kind::Found && first.confidence == 100)
            return first;
    }
    return detectCodePage(sampleOf(Sample));
}

CodePageGuess detectCodePage(const EntryTable& table) {
    CodePageSample sample;
    for (std::uint32_t i = 0; i < table.entryCount(); ++i) {
        sample.add(table.miscNameText(i));
        sample.add(table.entryTextBytes(i));
    }
    return sample.guess();
}

std::string describeGuess(const CodePageGuess& guess) {
    switch (guess.kind) {
    case CodePageGuess::Kind::Found:
        return std::string(codePageName(*guess.page)) + " (" +
               std::string(codePageDescription(*guess.page)) + "; confidence " +
               std::to_string(guess.confidence) + "%" +
               (guess.detected.starts_with("ISO-") ? ", detected as " + guess.detected : "") + ")";
    case CodePageGuess::Kind::AsciiOnly:
        return "ASCII only (any code page reads the texts alike)";
    case CodePageGuess::Kind::Other:
        return "none of windows-1250 .. windows-1258 (the texts look like " + guess.detected + ")";
    case CodePageGuess::Kind::Unknown:
        break;
    }
    return "unknown (the detector cannot tell)";
}

} // namespace parley::talktable
