#include "shell/qt/list_model.h"

#include "shell/qt/table_text.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace parley::shell::qt {
namespace {

std::size_t toIndex(int value) {
    return static_cast<std::size_t>(value);
}

// Every column is left-aligned; item views read the alignment role as a plain int.
const QVariant LeftAligned(static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter));

// Large enough that a full table takes a few dozen blocks, small enough that a short list
// holds little.
constexpr std::size_t BlockSize = 256 * 1024;

// Where a row's cell lies: [begin, end) holds its length and its bytes, which start at data.
struct CellPlace {
    std::size_t begin = 0;
    std::size_t data = 0;
    std::size_t end = 0;
};

// Precondition: the row stores more than `column` cells.
CellPlace locate(const char* bytes, std::size_t size, int column) {
    CellPlace place;
    for (int stored = 0;; ++stored) {
        std::size_t length = 0;
        std::size_t data = place.begin;
        for (unsigned shift = 0; data < size; shift += 7) {
            const auto byte = static_cast<unsigned char>(bytes[data++]);
            length |= static_cast<std::size_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0)
                break;
        }
        place.data = data;
        place.end = std::min(size, data + length);
        if (stored == column || place.end == size)
            return place;
        place.begin = place.end;
    }
}

} // namespace

std::string_view ListRows::cell(int row, int column) const noexcept {
    if (row < 0 || row >= size() || column < 0)
        return {};
    const Row& r = rows_[toIndex(row)];
    if (column >= r.cells)
        return {};
    const CellPlace place = locate(r.bytes, r.size, column);
    return {r.bytes + place.data, place.end - place.data};
}

void ListRows::insertPlaced(int index, std::string_view firstCell) {
    index = std::clamp(index, 0, size());
    const std::size_t bytes = lengthBytes(firstCell.size()) + firstCell.size();
    char* out = allocate(bytes);
    putCell(out, firstCell);
    if (index == size())
        rows_.push_back(Row{out, bytes, 1});
    else
        rows_.insert(rows_.begin() + index, Row{out, bytes, 1});
    liveBytes_ += bytes;
}

void ListRows::setCellPlaced(int row, int column, std::string_view text) {
    if (row < 0 || row >= size() || column < 0)
        return;
    Row& r = rows_[toIndex(row)];
    const std::size_t cellBytes = lengthBytes(text.size()) + text.size();

    if (column >= r.cells) {
        if (text.empty())
            return; // cells past the stored ones are empty already
        // Empty cells up to the new one, then the new one, after the row's bytes: in place
        // when the row was the last placed, as a row being built is.
        const std::size_t padding = toIndex(column - r.cells);
        const std::size_t grow = padding + cellBytes;
        const bool tail = atTail(r);
        // At the tail, the room at the end of the block starts right after the row's bytes.
        char* out = tail ? roomAtEnd(grow) : nullptr;
        if (out == nullptr) {
            // A row leaving the end of a full block gives its room back there (its bytes
            // stay readable: the row moves to another block), so the block ends with a live
            // row and removals from the end keep handing room back.
            if (tail)
                blocks_.back().used -= r.size;
            char* moved = allocate(r.size + grow);
            std::memcpy(moved, r.bytes, r.size);
            r.bytes = moved;
            out = moved + r.size;
        }
        if (padding > 0) {
            std::memset(out, 0, padding);
            out += padding;
        }
        putCell(out, text);
        r.size += grow;
        r.cells = column + 1;
        liveBytes_ += grow;
        return;
    }

    // The row moves to new room: its old bytes (and the text, should it lie there) stay
    // intact until the copy is made.
    const CellPlace place = locate(r.bytes, r.size, column);
    const std::size_t suffix = r.size - place.end;
    const std::size_t newSize = place.begin + cellBytes + suffix;
    char* out = allocate(newSize);
    std::memcpy(out, r.bytes, place.begin);
    char* next = putCell(out + place.begin, text);
    if (suffix > 0)
        std::memcpy(next, r.bytes + place.end, suffix);
    liveBytes_ = liveBytes_ - r.size + newSize;
    r.bytes = out;
    r.size = newSize;
    compactIfWasteful();
}

void ListRows::erase(int index) {
    if (index < 0 || index >= size())
        return;
    release(rows_[toIndex(index)]);
    rows_.erase(rows_.begin() + index);
    if (rows_.empty())
        clear();
    else
        compactIfWasteful();
}

void ListRows::clear() noexcept {
    // The row index keeps its room for the rebuild that usually follows; the blocks go.
    rows_.clear();
    blocks_.clear();
    spare_.clear();
    capacityBytes_ = 0;
    liveBytes_ = 0;
}

void ListRows::clearKeepingRoom() {
    rows_.clear();
    // Blocks of one large row each are not worth keeping.
    std::erase_if(blocks_, [](const Block& block) { return block.capacity != BlockSize; });
    for (Block& block : blocks_)
        block.used = 0;
    // The block list keeps its own room too, for the rebuild to refill.
    std::move(blocks_.begin(), blocks_.end(), std::back_inserter(spare_));
    blocks_.clear();
    capacityBytes_ = 0;
    liveBytes_ = 0;
}

void ListRows::releaseSpareRoom() noexcept {
    spare_.clear();
    spare_.shrink_to_fit();
}

void ListRows::insertEmptyColumn(int column) {
    if (column < 0)
        return;
    for (Row& r : rows_) {
        if (column >= r.cells)
            continue;
        const CellPlace place = locate(r.bytes, r.size, column);
        char* out = allocate(r.size + 1);
        std::memcpy(out, r.bytes, place.begin);
        out[place.begin] = 0;
        std::memcpy(out + place.begin + 1, r.bytes + place.begin, r.size - place.begin);
        liveBytes_ += 1;
        r.bytes = out;
        r.size += 1;
        ++r.cells;
    }
    compactIfWasteful();
}

std::size_t ListRows::blockBytes() const noexcept {
    return capacityBytes_;
}

char* ListRows::allocate(std::size_t size) {
    if (char* out = roomAtEnd(size))
        return out;
    return allocateInNewBlock(size);
}

char* ListRows::allocateInNewBlock(std::size_t size) {
    if (size <= BlockSize && !spare_.empty()) {
        blocks_.push_back(std::move(spare_.back()));
        spare_.pop_back();
    } else {
        const std::size_t capacity = std::max(BlockSize, size);
        // Left unwritten, so untouched room costs no memory.
        blocks_.push_back(Block{std::make_unique_for_overwrite<char[]>(capacity), capacity, 0});
    }
    Block& block = blocks_.back();
    capacityBytes_ += block.capacity;
    block.used = size;
    return block.bytes.get();
}

void ListRows::release(const Row& row) noexcept {
    liveBytes_ -= row.size;
    if (!atTail(row))
        return;
    // Rows removed from the end in the order they were added give all their room back.
    Block& block = blocks_.back();
    block.used -= row.size;
    if (block.used == 0) {
        capacityBytes_ -= block.capacity;
        blocks_.pop_back();
    }
}

void ListRows::compactIfWasteful() {
    const std::size_t freeRoom =
        blocks_.empty() ? 0 : blocks_.back().capacity - blocks_.back().used;
    const std::size_t dead = capacityBytes_ - freeRoom - liveBytes_;
    // Copying the rows costs as much as they hold, so only once the dead bytes outweigh
    // them: the copies add up to a small multiple of the bytes ever released.
    if (dead <= liveBytes_ || dead < BlockSize)
        return;
    std::vector<Block> old = std::move(blocks_);
    blocks_.clear();
    capacityBytes_ = 0;
    for (Row& r : rows_) {
        char* out = allocate(r.size);
        std::memcpy(out, r.bytes, r.size);
        r.bytes = out;
    }
}

QString cellDisplayText(std::string_view bytes) {
    const bool cut = bytes.size() > ListModel::DisplayLimit;
    if (cut)
        bytes = bytes.substr(0, ListModel::DisplayLimit);
    QString text = decodeTableText(bytes);
    QString shown;
    shown.reserve(text.size() + 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            shown.append(u' ');
        } else {
            shown.append(c);
        }
    }
    if (cut)
        shown.append(QChar(0x2026));
    return shown;
}

QString cellToolTipText(std::string_view bytes) {
    const bool cut = bytes.size() > ToolTipLimit;
    if (cut)
        bytes = bytes.substr(0, ToolTipLimit);
    QString text = decodeTableText(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    if (cut)
        text.append(QChar(0x2026));
    // As rich text, so that a text that looks like markup is shown as typed; each line break
    // starts a line, long lines wrap.
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

int ListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rowTotal();
}

QModelIndex ListModel::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || row >= rowTotal() || column < 0 || column >= columns())
        return {};
    return createIndex(row, column);
}

int ListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns();
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowTotal() || index.column() >= columns())
        return {};
    if (role == Qt::DisplayRole)
        return cellDisplayText(rows_.cell(index.row(), index.column()));
    if (role == Qt::TextAlignmentRole)
        return LeftAligned;
    if (role == Qt::ToolTipRole)
        return cellToolTip(index.column(), rows_.cell(index.row(), index.column()));
    return {};
}

QVariant ListModel::cellToolTip(int column, std::string_view bytes) const {
    if (bytes.empty())
        return {};
    // Cut when the list leaves some of it out: past the display limit, after a line break,
    // or beyond the width of its column.
    bool cut = bytes.size() > DisplayLimit || bytes.find_first_of("\r\n") != bytes.npos;
    if (!cut) {
        const auto* view = qobject_cast<const QAbstractItemView*>(QObject::parent());
        const auto* tree = qobject_cast<const QTreeView*>(view);
        if (tree == nullptr)
            return {};
        const int margin =
            tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
        const int room = tree->columnWidth(column) - 2 * margin;
        cut = QFontMetrics(tree->font()).horizontalAdvance(cellDisplayText(bytes)) > room;
    }
    if (!cut)
        return {};
    return cellToolTipText(bytes);
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columns())
        return {};
    if (role == Qt::DisplayRole)
        return decodeTableText(headings_[toIndex(section)]);
    if (role == Qt::TextAlignmentRole)
        return LeftAligned;
    return {};
}

void ListModel::textsChanged(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, rowTotal() - 1);
    if (quiet_ || first > last || columns() == 0)
        return;
    emit dataChanged(createIndex(first, 0), createIndex(last, columns() - 1), {Qt::DisplayRole});
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

int ListModel::insertColumn(int index, std::string_view heading) {
    index = std::clamp(index, 0, columns());
    if (!quiet_)
        beginInsertColumns({}, index, index);
    headings_.insert(headings_.begin() + index, std::string(heading));
    rows_.insertEmptyColumn(index);
    if (!quiet_)
        endInsertColumns();
    return index;
}

void ListModel::removeAllRows() {
    if (rows_.size() == 0)
        return;
    if (quiet_) {
        // Quiet changes are usually a rebuild: the rows that follow reuse the room.
        rows_.clearKeepingRoom();
        return;
    }
    // One removal rather than a reset: a reset would also reset the header's column widths.
    beginRemoveRows({}, 0, rowTotal() - 1);
    rows_.clear();
    endRemoveRows();
}

void ListModel::insertRowTold(int index, std::string_view firstCell) {
    beginInsertRows({}, index, index);
    rows_.insert(index, firstCell);
    endInsertRows();
}

void ListModel::tellCellChanged(int row, int column) {
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void ListModel::removeRow(int index) {
    if (index < 0 || index >= rowTotal())
        return;
    if (!quiet_)
        beginRemoveRows({}, index, index);
    rows_.erase(index);
    if (!quiet_)
        endRemoveRows();
}

void ListModel::beginQuietChanges() {
    if (quiet_)
        return;
    beginResetModel();
    quiet_ = true;
}

void ListModel::endQuietChanges() {
    if (!quiet_)
        return;
    quiet_ = false;
    rows_.releaseSpareRoom();
    endResetModel();
}

std::string ListModel::cell(int row, int column) const {
    if (column >= columns())
        return {};
    return std::string(rows_.cell(row, column));
}

std::string ListModel::heading(int column) const {
    return column >= 0 && column < columns() ? headings_[toIndex(column)] : std::string();
}

} // namespace parley::shell::qt
