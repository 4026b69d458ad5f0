#include "talktable/table_inspection.h"

#include "talktable/file_system.h"
#include "talktable/table_form.h"
#include "talktable/table_read.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace parley::talktable {
namespace {

// The records, and texts that lie in order, pass through this much memory a window at a
// time: fresh pages cost more than the reads that fill them.
constexpr std::size_t WindowSize = std::size_t{128} << 10;
// Where the texts of every this many entries start, were the texts laid end to end.
constexpr std::uint32_t GroupSize = 64;
// Whole groups, so that a batch of records starts one.
constexpr std::uint32_t RecordsAtOnce = WindowSize / EntryRecord::Size / GroupSize * GroupSize;

// Whether bytes hold a zero byte, and one above 0x7F: both in one pass (most texts hold
// neither, and every text of a large table is asked).
struct ByteKinds {
    bool zero = false;
    bool high = false;
};

// Four blocks a turn, the high bits gathered by OR and the zero bytes by the bytes' minimum,
// so that the loop is bound by its loads rather than by its own bookkeeping.
ByteKinds byteKinds(std::string_view bytes) noexcept {
    const char* at = bytes.data();
    std::size_t left = bytes.size();
    ByteKinds kinds;
#if defined(__SSE2__)
    __m128i any0 = _mm_setzero_si128();
    __m128i any1 = _mm_setzero_si128();
    __m128i least0 = _mm_set1_epi8(-1);
    __m128i least1 = _mm_set1_epi8(-1);
    for (; left >= 64; at += 64, left -= 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 48));
        any0 = _mm_or_si128(any0, _mm_or_si128(a, b));
        any1 = _mm_or_si128(any1, _mm_or_si128(c, d));
        least0 = _mm_min_epu8(least0, _mm_min_epu8(a, b));
        least1 = _mm_min_epu8(least1, _mm_min_epu8(c, d));
    }
    for (; left >= 16; at += 16, left -= 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        any0 = _mm_or_si128(any0, a);
        least0 = _mm_min_epu8(least0, a);
    }
    kinds.high = _mm_movemask_epi8(_mm_or_si128(any0, any1)) != 0;
    kinds.zero =
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(least0, least1), _mm_setzero_si128())) != 0;
#endif
    for (; left > 0; ++at, --left) {
        kinds.zero = kinds.zero || *at == '\0';
        kinds.high = kinds.high || static_cast<unsigned char>(*at) >= 0x80;
    }
    return kinds;
}

// What the records say, gathered as they pass.
struct Records {
    unsigned char header[HeaderSize] = {};
    RecordsRead read;
    PageBuffer placeBytes; // a TextPlace per entry
    // Entry g * GroupSize's text starts groupStarts[g] bytes after the first's, when each text
    // follows the one before it.
    std::vector<std::uint64_t> groupStarts;
    // The misc names with a byte above 0x7F, for the code-page sample, in entry order.
    std::vector<std::uint32_t> nameEntries;
    TextsApart apart;  // when read.inOrder
    std::string names; // each of them followed by a zero byte
    [[nodiscard]] const TextPlace* places() const noexcept {
        return reinterpret_cast<const TextPlace*>(placeBytes.data());
    }
};

// Most name areas hold no byte above 0x7F at all, name or not.
inline bool nameAreaHigh(const unsigned char* record) noexcept {
    static_assert(EntryRecord::MiscNameSize == 24);
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::uint64_t c = 0;
    std::memcpy(&a, record + EntryRecord::MiscNameAt, 8);
    std::memcpy(&b, record + EntryRecord::MiscNameAt + 8, 8);
    std::memcpy(&c, record + EntryRecord::MiscNameAt + 16, 8);
    return ((a | b | c) & 0x8080808080808080ULL) != 0;
}

// The name of `record` (entry i) kept for the code-page sample when it holds a byte above 0x7F.
void keepName(Records& records, std::uint32_t i, const unsigned char* record) {
    const char* name = reinterpret_cast<const char*>(record + EntryRecord::MiscNameAt);
    const std::string_view bytes(
        name,
        static_cast<std::size_t>(std::find(name, name + EntryRecord::MiscNameSize, '\0') - name));
    if (byteKinds(bytes).high) {
        records.nameEntries.push_back(i);
        records.names.append(bytes);
        records.names.push_back('\0');
    }
}

// What the records add up to, counted as they pass.
struct RecordTotals {
    std::uint64_t totalTextSize = 0;
    std::uint32_t named = 0;
    std::uint32_t emptyTexts = 0;
    std::uint32_t largest = 0;
    std::uint32_t largestSize = 0;
    std::uint64_t textsEnd = 0;
    std::uint64_t previousEnd = 0; // where the last text so far ends in the file
    bool inOrder = true;
    TextsApart apart; // as the layout counts them, the offsets from 0 on; while in order
};

// One batch of `inBatch` records, the first of them entry `first`: their places kept, their
// counts added, with no branch on what varies from record to record (a fifth of the texts
// are empty, at random).
template <bool Names>
void tallyRecords(const unsigned char* batch, std::uint32_t first, std::uint32_t inBatch,
                  std::uint64_t textData, TextPlace* places, std::uint64_t* groupStarts,
                  RecordTotals& totals, Records& records) {
    RecordTotals t = totals;
    for (std::uint32_t k = 0; k < inBatch; ++k) {
        const unsigned char* record = batch + std::size_t{EntryRecord::Size} * k;
        const std::uint32_t i = first + k;
        const std::uint32_t size = loadLittle32(record + EntryRecord::StringSizeAt);
        const std::uint32_t offset = loadLittle32(record + EntryRecord::StringOffsetAt);
        places[i] = TextPlace{offset, size};
        if (i % GroupSize == 0)
            groupStarts[i / GroupSize] = t.totalTextSize;
        t.totalTextSize += size;
        t.named += record[EntryRecord::MiscNameAt] != 0 ? 1U : 0U;
        // An empty text takes no byte from anywhere: where it points does not count.
        const bool text = size != 0;
        t.emptyTexts += text ? 0U : 1U;
        if (size > t.largestSize) {
            t.largestSize = size;
            t.largest = i;
        }
        const std::uint64_t start = textData + offset;
        const std::uint64_t end = start + size;
        t.inOrder = t.inOrder && (!text || start >= t.previousEnd);
        t.previousEnd = text ? end : t.previousEnd;
        t.textsEnd = std::max(t.textsEnd, text ? end : 0);
        const bool gap = text && offset > t.apart.end;
        t.apart.gaps += gap ? 1U : 0U;
        t.apart.gapBytes += gap ? offset - t.apart.end : 0;
        t.apart.end = text ? std::uint64_t{offset} + size : t.apart.end;
        if constexpr (Names) {
            if (nameAreaHigh(record))
                keepName(records, i, record);
        }
    }
    totals = t;
}

// The header and records, read from the file's start as readRecords reads them and refused as
// it refuses them, but a few at a time: only what the texts and the counts need is kept.
FileResult readRecordsThrough(FileSystem& files, int fd, PageBuffer& window, Records& records,
                              TableSummary& summary, bool names) {
    RecordsRead& read = records.read;
    struct stat info {};
    if (files.fstat(fd, &info) == 0 && info.st_size > 0)
        read.fileSize = static_cast<std::uint64_t>(info.st_size);
    std::size_t header = 0;
    if (!readAt(files, fd, reinterpret_cast<char*>(records.header), HeaderSize, 0, header))
        return readFailure(errno);
    if (header < HeaderSize)
        return headerTooShort(header);
    const std::uint32_t count = loadLittle32(records.header + HeaderCountAt);
    if (count > MaxEntries)
        return tooManyEntries(count);
    const std::uint64_t recordsEnd = HeaderSize + std::uint64_t{EntryRecord::Size} * count;
    const std::uint64_t textData = loadLittle32(records.header + HeaderTextDataAt);
    records.placeBytes = PageBuffer(std::size_t{count} * sizeof(TextPlace));
    auto* const places = reinterpret_cast<TextPlace*>(records.placeBytes.data());
    records.groupStarts.assign(count / GroupSize + 1, 0);
    std::uint64_t* const groupStarts = records.groupStarts.data();

    char* const batch = window.data();
    RecordTotals totals;
    totals.previousEnd = recordsEnd;
    for (std::uint32_t first = 0; first < count; first += RecordsAtOnce) {
        const std::uint32_t inBatch = std::min<std::uint32_t>(RecordsAtOnce, count - first);
        const std::size_t want = std::size_t{EntryRecord::Size} * inBatch;
        const std::uint64_t at = HeaderSize + std::uint64_t{EntryRecord::Size} * first;
        std::size_t got = 0;
        if (!readAt(files, fd, batch, want, at, got))
            return readFailure(errno);
        if (got < want)
            return recordsPastEnd(count, recordsEnd, static_cast<std::size_t>(at + got));
        const auto* const bytes = reinterpret_cast<const unsigned char*>(batch);
        if (names)
            tallyRecords<true>(bytes, first, inBatch, textData, places, groupStarts, totals,
                               records);
        else
            tallyRecords<false>(bytes, first, inBatch, textData, places, groupStarts, totals,
                                records);
    }
    // Overlapping texts could otherwise make a small file ask for terabytes.
    if (totals.totalTextSize > MaxTextDataSize)
        return textsTooLarge(totals.totalTextSize);
    records.apart = totals.apart;
    summary.entries = count;
    summary.textBytes = totals.totalTextSize;
    summary.named = totals.named;
    summary.emptyTexts = totals.emptyTexts;
    summary.largest = totals.largest;
    summary.largestSize = totals.largestSize;
    read.count = count;
    read.textData = textData;
    read.recordsEnd = recordsEnd;
    read.textsEnd = totals.textsEnd;
    read.inOrder = totals.inOrder;
    return FileResult::success();
}

// The zero-byte count and the code-page sample, entry by entry in table order: each text's
// entry's name goes to the sample before it.
class Tally {
public:
    Tally(const Records& records, TableSummary& summary, bool codePage)
        : records_(records), summary_(summary), codePage_(codePage) {}

    // The texts of entries [from, to) (empty ones too), known to hold neither a zero byte nor
    // one above 0x7F.
    void plain(std::uint32_t to) { namesBefore(to); }

    void text(std::uint32_t entry, std::string_view bytes) {
        const ByteKinds kinds = byteKinds(bytes);
        if (kinds.zero)
            ++summary_.zeroTexts;
        if (codePage_) {
            namesBefore(entry + 1);
            if (kinds.high)
                sample_.addNonAscii(bytes);
        }
    }

    // A text too long for the window, in pieces.
    void piece(std::string_view bytes) {
        const ByteKinds kinds = byteKinds(bytes);
        zero_ = zero_ || kinds.zero;
        nonAscii_ = nonAscii_ || kinds.high;
        if (codePage_ && leading_.size() < CodePageSample::MaxPiece)
            leading_.append(bytes.substr(0, CodePageSample::MaxPiece - leading_.size()));
    }
    void lastPiece(std::uint32_t entry) {
        if (zero_)
            ++summary_.zeroTexts;
        if (codePage_) {
            namesBefore(entry + 1);
            if (nonAscii_)
                sample_.addNonAscii(leading_);
        }
        zero_ = nonAscii_ = false;
        leading_.clear();
    }

    [[nodiscard]] CodePageGuess guess() {
        namesBefore(records_.read.count);
        return sample_.guess();
    }

private:
    // The names of the entries before `entry` not yet in the sample go in.
    void namesBefore(std::uint32_t entry) {
        while (nextName_ < records_.nameEntries.size() && records_.nameEntries[nextName_] < entry) {
            const std::size_t end = records_.names.find('\0', nameAt_);
            sample_.addNonAscii(std::string_view(records_.names).substr(nameAt_, end - nameAt_));
            nameAt_ = end + 1;
            ++nextName_;
        }
    }

    const Records& records_;
    TableSummary& summary_;
    bool codePage_;
    CodePageSample sample_;
    std::size_t nextName_ = 0;
    std::size_t nameAt_ = 0;
    // Of a text read in pieces:
    bool zero_ = false;
    bool nonAscii_ = false;
    std::string leading_;
};

// The file's bytes from some place on, read forward a window at a time, as texts that lie in
// order ask for them.
class FileWindow {
public:
    // Reading goes on from `from`, where the reads before it stopped.
    FileWindow(FileSystem& files, int fd, PageBuffer& bytes, std::uint64_t from)
        : files_(files), fd_(fd), bytes_(bytes), heldStart_(from), heldEnd_(from) {}

    // Up to `want` bytes (no more than WindowSize) from `start` on, which lies at or after
    // what the last call asked for: fewer only where the file ends. What the window has room
    // for up to readTo(the room's end) is read with them: heldEnd() says how far. Bytes up to
    // ReadAcross before `start` are read rather than skipped, as the reader joins its reads.
    // False with errno set when a read fails.
    template <typename ReadTo>
    bool view(std::uint64_t start, std::size_t want, std::string_view& got, const ReadTo& readTo) {
        if (start + want > heldEnd_ && !ended_) {
            // A gap after nothing held, too long to read across, or that leaves too little
            // room: not read.
            if (start > heldEnd_ && (heldStart_ == heldEnd_ || start - heldEnd_ > ReadAcross ||
                                     start + want > heldEnd_ + WindowSize))
                heldStart_ = heldEnd_ = start;
            // What lies before `start` is done with.
            const std::uint64_t keepFrom = std::min(start, heldEnd_);
            std::memmove(bytes_.data(), bytes_.data() + (keepFrom - heldStart_),
                         static_cast<std::size_t>(heldEnd_ - keepFrom));
            heldStart_ = keepFrom;
            const std::uint64_t room = heldStart_ + WindowSize;
            const std::uint64_t to =
                std::min(room, std::max<std::uint64_t>(readTo(room), start + want));
            const auto asked = static_cast<std::size_t>(to - heldEnd_);
            std::size_t arrived = 0;
            if (!readAt(files_, fd_, bytes_.data() + (heldEnd_ - heldStart_), asked, heldEnd_,
                        arrived))
                return false;
            ended_ = arrived < asked;
            heldEnd_ += arrived;
        }
        got = bytesOf(start, std::min<std::uint64_t>(heldEnd_, start + want));
        return true;
    }

    // The bytes [start, end) of what is held.
    [[nodiscard]] std::string_view bytesOf(std::uint64_t start, std::uint64_t end) const noexcept {
        return start < end ? std::string_view(bytes_.data() + (start - heldStart_),
                                              static_cast<std::size_t>(end - start))
                           : std::string_view();
    }
    [[nodiscard]] std::uint64_t heldEnd() const noexcept { return heldEnd_; }

private:
    FileSystem& files_;
    int fd_;
    PageBuffer& bytes_;       // WindowSize bytes
    std::uint64_t heldStart_; // bytes_ holds the file's bytes [heldStart_, heldEnd_)
    std::uint64_t heldEnd_;
    bool ended_ = false;
};

// The first entry whose text lies past `fileEnd`, refused.
FileResult firstPastEnd(const Records& records, std::uint64_t fileEnd) {
    const TextPlace* places = records.places();
    for (std::uint32_t i = 0; i < records.read.count; ++i)
        if (places[i].size > 0 &&
            records.read.textData + places[i].offset + places[i].size > fileEnd)
            return textPastEnd(i);
    return FileResult::success();
}

// The texts in order, through the window: a window's worth of texts that holds no zero byte
// and none above 0x7F is looked at once. Fails where readInto would.
FileResult streamTexts(FileSystem& files, int fd, PageBuffer& bytes, const Records& records,
                       Tally& tally) {
    const RecordsRead& read = records.read;
    const TextPlace* places = records.places();
    FileWindow window(files, fd, bytes, read.recordsEnd);
    std::string_view got;
    std::uint32_t i = 0;
    // Where the texts from entry i on run without a gap the reader would not read across, up
    // to `room`: no byte is read that readInto would not read. The walk is kept: the entries
    // [i, walkedTo) end by walkedEnd, all held once the window holds that far.
    bool walked = false;
    std::uint32_t walkedTo = 0;
    std::uint64_t walkedEnd = 0;
    const auto runEnd = [&](std::uint64_t room) {
        std::uint64_t end = read.textData + places[i].offset + places[i].size;
        std::uint32_t k = i + 1;
        for (; k < read.count; ++k) {
            if (places[k].size == 0)
                continue;
            const std::uint64_t start = read.textData + places[k].offset;
            if (start > end + ReadAcross || start + places[k].size > room)
                break;
            end = std::max(end, start + places[k].size);
        }
        walked = true;
        walkedTo = k;
        walkedEnd = end;
        return end;
    };
    // Texts laid end to end from the first byte on, as a save writes them: the reader reads
    // every byte up to the last text's end, and where a text starts is the sum of the sizes
    // before it, so the entries a window holds are found from the groups' starts rather than
    // walked one by one.
    const bool endToEnd = read.inOrder && records.apart.gaps == 0;
    const auto readTo = [&](std::uint64_t room) {
        return endToEnd ? std::min(room, read.textsEnd) : runEnd(room);
    };
    // With the texts held up to `limit`: n, the first entry whose text is not held whole, and
    // where the texts before it end.
    const auto endToEndHeld = [&](std::uint64_t limit, std::uint32_t& n, std::uint64_t& end) {
        const std::uint64_t within = limit - read.textData;
        const std::uint64_t* starts = records.groupStarts.data();
        const std::size_t groups = (read.count + GroupSize - 1) / GroupSize;
        const auto g = static_cast<std::uint32_t>(
            std::upper_bound(starts, starts + groups, within) - starts - 1);
        std::uint64_t at = starts[g];
        n = g * GroupSize;
        for (; n < read.count && at + places[n].size <= within; ++n)
            at += places[n].size;
        end = read.textData + at;
    };
    while (i < read.count) {
        if (places[i].size == 0) {
            ++i;
            continue;
        }
        const std::uint64_t start = read.textData + places[i].offset;
        const std::uint32_t size = places[i].size;
        if (size > WindowSize) {
            for (std::uint64_t at = start; at < start + size; at += got.size()) {
                const auto want = static_cast<std::size_t>(
                    std::min<std::uint64_t>(WindowSize, start + size - at));
                if (!window.view(at, want, got, readTo))
                    return readFailure(errno);
                if (got.size() < want)
                    return firstPastEnd(records, window.heldEnd());
                tally.piece(got);
            }
            tally.lastPiece(i);
            walked = false;
            ++i;
            continue;
        }
        if (!window.view(start, size, got, readTo))
            return readFailure(errno);
        if (got.size() < size)
            return firstPastEnd(records, window.heldEnd());
        // The entries from i on whose texts the window holds whole: as the walk found them
        // when the window was filled for them, else looked for.
        std::uint32_t next = i + 1;
        std::uint64_t end = start + size;
        if (endToEnd) {
            endToEndHeld(window.heldEnd(), next, end);
            assert(next > i && end <= window.heldEnd());
        } else if (walked && window.heldEnd() >= walkedEnd) {
            next = walkedTo;
            end = walkedEnd;
        } else {
            while (next < read.count &&
                   (places[next].size == 0 ||
                    read.textData + places[next].offset + places[next].size <= window.heldEnd())) {
                if (places[next].size > 0)
                    end = read.textData + places[next].offset + places[next].size;
                ++next;
            }
        }
        walked = false;
        if (const ByteKinds kinds = byteKinds(window.bytesOf(start, end));
            !kinds.zero && !kinds.high) {
            tally.plain(next);
        } else {
            for (std::uint32_t k = i; k < next; ++k)
                if (places[k].size > 0) {
                    const std::uint64_t at = read.textData + places[k].offset;
                    tally.text(k, window.bytesOf(at, at + places[k].size));
                }
        }
        i = next;
    }
    return FileResult::success();
}

// Texts out of order, shared or overlapping: read into memory as readInto reads them, each
// byte range once (a text inside the header or records is read from there again).
FileResult textsInMemory(FileSystem& files, int fd, const Records& records, Tally& tally) {
    const RecordsRead& read = records.read;
    const TextPlace* places = records.places();
    std::vector<Span> spans;
    for (std::uint32_t i = 0; i < read.count; ++i)
        if (places[i].size > 0)
            spans.push_back(Span{read.textData + places[i].offset,
                                 read.textData + places[i].offset + places[i].size});
    const std::size_t kept = joinSpans(spans.data(), spans.size());
    ReadBuffer bytes;
    std::uint64_t size = 0;
    if (!bytes.readSpans(files, fd, spans.data(), kept, read.textsEnd, size))
        return readFailure(errno);
    if (FileResult inside = firstPastEnd(records, size); !inside.ok())
        return inside;
    for (std::uint32_t i = 0; i < read.count; ++i)
        if (places[i].size > 0)
            tally.text(i, std::string_view(reinterpret_cast<const char*>(bytes.data()) +
                                               read.textData + places[i].offset,
                                           places[i].size));
    return FileResult::success();
}

} // namespace

TableSummary summaryOf(const EntryTable& table) {
    TableSummary summary;
    summary.entries = table.entryCount();
    for (std::uint32_t i = 0; i < table.entryCount(); ++i) {
        const EntryRecord& record = table.entryRecord(i);
        const std::uint32_t size = record.stringSize();
        summary.textBytes += size;
        if (!record.miscNameEmpty())
            ++summary.named;
        if (size == 0)
            ++summary.emptyTexts;
        if (table.entryTextBytes(i).find('\0') != std::string_view::npos)
            ++summary.zeroTexts;
        if (size > summary.largestSize) {
            summary.largestSize = size;
            summary.largest = i;
        }
    }
    return summary;
}

FileResult inspectTable(FileSystem& files, int fd, TableInspection& inspection, bool codePage) {
    inspection = TableInspection{};
    TableInspection seen;
    try {
        // One window for the records and then the texts.
        PageBuffer window(WindowSize);
        Records records;
        if (FileResult read =
                readRecordsThrough(files, fd, window, records, seen.summary, codePage);
            !read.ok())
            return read;
        Tally tally(records, seen.summary, codePage);
        const FileResult texts = records.read.inOrder
                                     ? streamTexts(files, fd, window, records, tally)
                                     : textsInMemory(files, fd, records, tally);
        if (!texts.ok())
            return texts;
        seen.layout = records.read.inOrder ? layoutOf(records.header, records.read.fileSize,
                                                      records.read.count, records.apart)
                                           : layoutOf(records.header, records.read.fileSize,
                                                      records.places(), records.read.count);
        if (codePage)
            seen.codePage = tally.guess();
    } catch (const std::bad_alloc&) {
        return readFailure(ENOMEM);
    }
    inspection = std::move(seen);
    return FileResult::success();
}

} // namespace parley::talktable
