#pragma once

#include <QAbstractTableModel>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace parley::shell::qt {

// The cells of a list's rows, packed: each row is one run of bytes holding its cells up to
// the last one set (each as its length and its bytes; later cells are empty), and the runs
// sit side by side in large shared blocks. A full table's 120000 rows thus cost no
// allocation of their own, and a row built cell by cell, as a rebuild does, grows in place.
class ListRows {
public:
    [[nodiscard]] int size() const noexcept { return static_cast<int>(rows_.size()); }
    // The cell's bytes; empty for a cell never set or out of range.
    [[nodiscard]] std::string_view cell(int row, int column) const noexcept;

    // Index arguments out of range are ignored (insert clamps). Inline for the way a rebuild
    // fills the rows: each added at the end, then its cells set in order, each written
    // straight after the last one placed.
    void insert(int index, std::string_view firstCell) {
        if (index == size()) {
            const std::size_t bytes = lengthBytes(firstCell.size()) + firstCell.size();
            if (char* out = roomAtEnd(bytes)) {
                putCell(out, firstCell);
                rows_.push_back(Row{out, bytes, 1});
                liveBytes_ += bytes;
                return;
            }
        }
        insertPlaced(index, firstCell);
    }
    void setCell(int row, int column, std::string_view text) {
        if (row >= 0 && row == size() - 1) {
            Row& r = rows_.back();
            if (column >= r.cells) {
                if (text.empty())
                    return; // cells past the stored ones are empty already
                // Empty cells (one zero byte each) up to the new one, then the new one.
                const auto padding = static_cast<std::size_t>(column - r.cells);
                const std::size_t grow = padding + lengthBytes(text.size()) + text.size();
                if (atTail(r) && blocks_.back().capacity - blocks_.back().used >= grow) {
                    char* out = r.bytes + r.size;
                    if (padding > 0) {
                        std::memset(out, 0, padding);
                        out += padding;
                    }
                    putCell(out, text);
                    blocks_.back().used += grow;
                    r.size += grow;
                    r.cells = column + 1;
                    liveBytes_ += grow;
                    return;
                }
            }
        }
        setCellPlaced(row, column, text);
    }
    void erase(int index);
    void clear() noexcept;
    // As clear, but the blocks stay for rows added next, until releaseSpareRoom: a rebuild
    // then writes into memory already mapped instead of giving it back and mapping it anew.
    void clearKeepingRoom();
    void releaseSpareRoom() noexcept;
    // Shifts every row's cells from `column` on one column to the right.
    void insertEmptyColumn(int column);

    // Bytes of the blocks in use (spare ones not counted), for checks that the space of removed
    // rows comes back.
    [[nodiscard]] std::size_t blockBytes() const noexcept;

private:
    struct Row {
        char* bytes;
        std::size_t size;
        int cells; // stored, the last of them set
    };
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t capacity;
        std::size_t used;
    };

    // A cell's length is stored in 7-bit groups, low first, each but the last with its top
    // bit set: one byte for the usual short texts, never a limit on a long one.
    [[nodiscard]] static std::size_t lengthBytes(std::size_t length) noexcept {
        std::size_t bytes = 1;
        for (; length >= 0x80; length >>= 7)
            ++bytes;
        return bytes;
    }
    static char* putCell(char* out, std::string_view text) noexcept {
        std::size_t length = text.size();
        for (; length >= 0x80; length >>= 7)
            *out++ = static_cast<char>((length & 0x7F) | 0x80);
        *out++ = static_cast<char>(length);
        if (!text.empty())
            std::memcpy(out, text.data(), text.size());
        return out + text.size();
    }
    // Room for `size` bytes after the last row placed in the last block; null when it has none.
    [[nodiscard]] char* roomAtEnd(std::size_t size) noexcept {
        if (blocks_.empty())
            return nullptr;
        Block& last = blocks_.back();
        if (last.capacity - last.used < size)
            return nullptr;
        char* out = last.bytes.get() + last.used;
        last.used += size;
        return out;
    }
    // The general cases of insert and setCell: any position, any length, any block.
    void insertPlaced(int index, std::string_view firstCell);
    void setCellPlaced(int row, int column, std::string_view text);
    // Room for `size` bytes after the last row placed, in a new block when the last is full.
    [[nodiscard]] char* allocate(std::size_t size);
    [[nodiscard]] char* allocateInNewBlock(std::size_t size);
    // True when the row's bytes are the last placed, so it may grow or shrink in place.
    [[nodiscard]] bool atTail(const Row& row) const noexcept {
        return !blocks_.empty() &&
               row.bytes + row.size == blocks_.back().bytes.get() + blocks_.back().used;
    }
    void release(const Row& row) noexcept;
    void compactIfWasteful();

    std::vector<Row> rows_;
    std::vector<Block> blocks_;
    std::vector<Block> spare_;      // emptied blocks of BlockSize, for allocate to take first
    std::size_t capacityBytes_ = 0; // of all blocks
    std::size_t liveBytes_ = 0;     // of the rows; the rest of the blocks' used bytes is dead
};

// The rows of a report-style list: each cell a byte string in the talk table's code page,
// kept whole and turned into display text only when the view asks for a visible cell.
class ListModel final : public QAbstractTableModel {
public:
    // Longest cell text handed to the view; the rest is left to the stored bytes.
    static constexpr std::size_t DisplayLimit = 260;

    using QAbstractTableModel::QAbstractTableModel;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    // As the base class answers, without its calls back for the counts: the view asks for an
    // index per row whenever it lays the rows out.
    [[nodiscard]] QModelIndex index(int row, int column,
                                    const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Index arguments out of range are ignored (insertRow and insertColumn clamp).
    int insertColumn(int index, std::string_view heading);
    void removeAllRows();
    // Inline, as a rebuild calls them once or twice per row.
    int insertRow(int index, std::string_view firstCell) {
        index = std::clamp(index, 0, rowTotal());
        if (quiet_) {
            rows_.insert(index, firstCell);
            return index;
        }
        insertRowTold(index, firstCell);
        return index;
    }
    void setCell(int row, int column, std::string_view text) {
        if (row < 0 || row >= rowTotal() || column < 0 || column >= columns())
            return;
        setCellInRange(row, column, text);
    }
    // For callers that have checked the indexes already.
    // Preconditions: 0 <= row < rowTotal(), 0 <= column < columnTotal().
    void setCellInRange(int row, int column, std::string_view text) {
        rows_.setCell(row, column, text);
        if (!quiet_)
            tellCellChanged(row, column);
    }
    void removeRow(int index);
    // The cells' bytes of rows first..last now read otherwise (another code page): one signal
    // for all of them.
    void textsChanged(int first, int last);

    // Between these, changes send no signal of their own; the end tells the views once, as a
    // model reset. For many changes to a list that is not on screen.
    void beginQuietChanges();
    void endQuietChanges();
    [[nodiscard]] bool quiet() const noexcept { return quiet_; }

    [[nodiscard]] std::string cell(int row, int column) const;
    [[nodiscard]] std::string heading(int column) const;
    [[nodiscard]] const ListRows& rows() const noexcept { return rows_; }
    [[nodiscard]] int rowTotal() const noexcept { return rows_.size(); }
    [[nodiscard]] int columnTotal() const noexcept { return columns(); }

private:
    // The whole text's start when the list shows the cell cut, else nothing.
    [[nodiscard]] QVariant cellToolTip(int column, std::string_view bytes) const;
    void insertRowTold(int index, std::string_view firstCell);
    void tellCellChanged(int row, int column);
    [[nodiscard]] int columns() const noexcept { return static_cast<int>(headings_.size()); }

    std::vector<std::string> headings_;
    ListRows rows_;
    bool quiet_ = false;
};

// What a cell shows: its first DisplayLimit bytes, line breaks as spaces (a row has room for
// one line), and an ellipsis when something was cut.
[[nodiscard]] QString cellDisplayText(std::string_view bytes);

// The most of a cell's text a tooltip shows.
inline constexpr std::size_t ToolTipLimit = 400;
// A cut cell's tooltip: its first ToolTipLimit bytes with the line breaks as lines, and an
// ellipsis when something was left out.
[[nodiscard]] QString cellToolTipText(std::string_view bytes);

} // namespace parley::shell::qt
