/*
 * Serves a list's cells from two places: texts held in the model, and texts fetched on demand from
 * a cell source. sourceColumns_ has one bit mask per row saying which columns come from the
 * source; held_ is either empty or has one entry per row, and every insertion or removal of rows
 * must keep the two in step. cellBytes makes the choice between them, and data turns its bytes
 * into display text, tooltips and flags. Changes are announced to the views one by one, except
 * between beginQuietChanges and endQuietChanges, where a single model reset covers them.
 */
#include "shell/qt/list_model.h"

#include "shell/qt/table_text.h"

#include <algorithm>

namespace parley::shell::qt {
namespace {

std::size_t toIndex(int value) {
    return static_cast<std::size_t>(value);
}

// Every column is left-aligned; item views read the alignment role as a plain int.
const QVariant LeftAligned(static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter));

// The first `limit` bytes, or fewer so as not to end inside a UTF-8 character.
std::string_view cutAt(std::string_view bytes, std::size_t limit, bool utf8) {
    bytes = bytes.substr(0, limit);
    // Continuation bytes at the end go first, then the lead byte they belonged to. With a limit of
    // 4, "ab" followed by the three bytes E2 82 AC is first cut to 61 62 E2 82, then loses 82 and
    // E2 and ends as "ab".
    if (utf8)
        while (!bytes.empty() && (static_cast<unsigned char>(bytes.back()) & 0xC0U) == 0x80U)
            bytes.remove_suffix(1);
    if (utf8 && !bytes.empty() && static_cast<unsigned char>(bytes.back()) >= 0xC0U)
        bytes.remove_suffix(1);
    return bytes;
}

QString decoded(std::string_view bytes, bool utf8) {
    return utf8 ? QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))
                : decodeTableText(bytes);
}

} // namespace

QString cellDisplayText(std::string_view bytes, bool utf8) {
    const bool cut = bytes.size() > ListModel::DisplayLimit;
    // Cutting before decoding bounds the work by the limit, however long the cell's text is.
    if (cut)
        bytes = cutAt(bytes, ListModel::DisplayLimit, utf8);
    QString text = decoded(bytes, utf8);
    QString shown;
    shown.reserve(text.size() + 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            // A CR LF pair becomes one space, so "a\r\nb" shows as "a b"; a lone CR or LF gets a
            // space of its own.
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

QString cellToolTipText(std::string_view bytes, bool utf8) {
    const bool cut = bytes.size() > ToolTipLimit;
    if (cut)
        bytes = cutAt(bytes, ToolTipLimit, utf8);
    QString text = decoded(bytes, utf8);
    // Pairs must be replaced before lone CRs; the other way round, each CR LF would turn into two
    // line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    if (cut)
        text.append(QChar(0x2026));
    // As rich text, so that a text that looks like markup is shown as typed; each line break
    // starts a line, long lines wrap.
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cellDisplayText(cellBytes(index.row(), index.column()), isUtf8(index.column()));
    case Qt::TextAlignmentRole:
        return LeftAligned;
    case Qt::ToolTipRole: {
        // Whether the cell is shown cut, and so wants it, is the view's to judge.
        const std::string_view note = source_ != nullptr
                                          ? source_->cellNote(index.row(), index.column())
                                          : std::string_view();
        const std::string_view bytes = cellBytes(index.row(), index.column());
        QString tip;
        // The note, read as UTF-8, forms its own paragraph above the cell's text. With neither
        // present the answer is an empty QVariant, meaning no tooltip.
        if (!note.empty())
            tip = QStringLiteral("<p>") + decoded(note, true).toHtmlEscaped() +
                  QStringLiteral("</p>");
        if (!bytes.empty())
            tip += cellToolTipText(bytes, isUtf8(index.column()));
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    case NotedRole:
        return source_ != nullptr && !source_->cellNote(index.row(), index.column()).empty();
    case ShortenedRole: {
        const std::string_view bytes = cellBytes(index.row(), index.column());
        // Line breaks count as shortening because the display replaces them with spaces. The width
        // of the column plays no part here; ListDelegate::shownCut measures that.
        return bytes.size() > DisplayLimit || bytes.find_first_of("\r\n") != bytes.npos;
    }
    default:
        return {};
    }
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return decodeTableText(headings_[toIndex(section)]);
    if (role == Qt::TextAlignmentRole)
        return LeftAligned;
    return {};
}

void ListModel::textsChanged(int first, int last) {
    // The range is clipped to the existing rows: with 10 rows, -5 to 100 becomes 0 to 9, and a
    // range wholly outside them ends up empty and announces nothing.
    first = std::max(first, 0);
    last = std::min(last, rowCount() - 1);
    if (quiet_ || first > last || columnCount() == 0)
        return;
    emit dataChanged(createIndex(first, 0), createIndex(last, columnCount() - 1),
                     {Qt::DisplayRole});
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

int ListModel::insertColumn(int index, std::string_view heading) {
    index = std::clamp(index, 0, columnCount());
    // Views must hear of the insertion before the headings change and again afterwards, so the
    // changes to headings, held texts and marks sit between the two calls.
    if (!quiet_)
        beginInsertColumns({}, index, index);
    headings_.insert(headings_.begin() + index, std::string(heading));
    // A row's held cells may stop short of the last column, and missing ones read as empty, so a
    // row that ends before the new column needs no change.
    for (std::vector<std::string>& cells : held_)
        if (toIndex(index) < cells.size())
            cells.insert(cells.begin() + index, std::string());
    // The columns from the new one on move one to the right, the source's marks with them.
    if (index < SourceColumnLimit) {
        // Inserting at 1 into the mask 0110 gives below = 0001; columns 1 and 2 move to 2 and 3,
        // giving 1100. Bit 1 is left clear, so the new column shows held text, which is empty.
        const auto below = static_cast<unsigned>((1U << index) - 1);
        for (ListColumns& columns : sourceColumns_)
            columns = static_cast<ListColumns>((columns & below) | ((columns & ~below) << 1));
    }
    if (!quiet_)
        endInsertColumns();
    return index;
}

void ListModel::removeColumn(int index) {
    if (index < 0 || index >= columnCount())
        return;
    if (!quiet_)
        beginRemoveColumns({}, index, index);
    headings_.erase(headings_.begin() + index);
    for (std::vector<std::string>& cells : held_)
        if (toIndex(index) < cells.size())
            cells.erase(cells.begin() + index);
    // The columns after it move one to the left, the source's marks with them.
    if (index < SourceColumnLimit) {
        // Removing column 1 from the mask 1101 keeps bit 0 and moves bits 2 and 3 to 1 and 2,
        // giving 0111. The removed column's own mark would land just below the index and is masked
        // away.
        const auto below = static_cast<unsigned>((1U << index) - 1);
        for (ListColumns& columns : sourceColumns_)
            columns = static_cast<ListColumns>((columns & below) | ((columns >> 1) & ~below));
    }
    if (!quiet_)
        endRemoveColumns();
}

void ListModel::setCellSource(const ListCellSource* source) {
    // The bare pointer is kept and used by later reads, so the source must outlive its use here or
    // be replaced first, with null if there is no other.
    source_ = source;
    if (!quiet_ && rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

void ListModel::removeAllRows() {
    if (rowCount() == 0)
        return;
    // One removal rather than a reset: a reset would also reset the header's column widths.
    if (!quiet_)
        beginRemoveRows({}, 0, rowCount() - 1);
    sourceColumns_.clear();
    held_.clear();
    if (!quiet_) {
        // During quiet changes the room is kept, ready for rows that may be added again before the
        // reset ends.
        sourceColumns_.shrink_to_fit();
        held_.shrink_to_fit();
        endRemoveRows();
    }
}

int ListModel::insertRow(int index, std::string_view firstCell) {
    index = std::clamp(index, 0, rowCount());
    // From the first held text on, held_ needs an entry for every row; filling it up first also
    // makes begin() + index a valid position.
    if (held_.empty())
        held_.resize(sourceColumns_.size());
    insertingRows(index, index, [&] {
        held_.insert(held_.begin() + index, std::vector<std::string>{std::string(firstCell)});
        sourceColumns_.insert(sourceColumns_.begin() + index, ListColumns{0});
    });
    return index;
}

int ListModel::insertSourceRows(int index, int count, ListColumns columns) {
    index = std::clamp(index, 0, rowCount());
    if (count <= 0)
        return index;
    insertingRows(index, index + count - 1, [&] {
        sourceColumns_.insert(sourceColumns_.begin() + index, toIndex(count), columns);
        // While no text is held, source rows add just their masks, which keeps a long list that is
        // shown from the source small.
        if (!held_.empty())
            held_.insert(held_.begin() + index, toIndex(count), {});
    });
    return index;
}

void ListModel::setCell(int row, int column, std::string_view text) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    // Clearing the mark makes cellBytes read the held text instead of the source. Columns from
    // SourceColumnLimit on have no mark to clear.
    if (column < SourceColumnLimit)
        sourceColumns_[toIndex(row)] &= static_cast<ListColumns>(~(1U << column));
    // Until some cell holds a text, every cell not shown from the source is empty.
    if (!held_.empty() || !text.empty()) {
        if (held_.empty())
            held_.resize(sourceColumns_.size());
        std::vector<std::string>& cells = held_[toIndex(row)];
        // The row grows just far enough: setting column 3 in a row holding one cell makes it four,
        // with two empty ones between.
        if (cells.size() <= toIndex(column))
            cells.resize(toIndex(column) + 1);
        cells[toIndex(column)] = text;
    }
    if (!quiet_)
        tellCellsChanged(row, column, column);
}

void ListModel::showSourceCells(int row, ListColumns columns) {
    if (row < 0 || row >= rowCount() || columnCount() == 0)
        return;
    sourceColumns_[toIndex(row)] |= columns;
    // The held texts those cells showed are no longer needed.
    if (!held_.empty()) {
        std::vector<std::string>& cells = held_[toIndex(row)];
        for (std::size_t column = 0; column < cells.size() && column < SourceColumnLimit; ++column)
            if ((columns & (1U << column)) != 0)
                std::string().swap(cells[column]);
    }
    if (!quiet_)
        tellCellsChanged(row, 0, columnCount() - 1);
}

void ListModel::tellCellsChanged(int row, int firstColumn, int lastColumn) {
    emit dataChanged(index(row, firstColumn), index(row, lastColumn), {Qt::DisplayRole});
}

void ListModel::removeRow(int index) {
    if (index < 0 || index >= rowCount())
        return;
    if (!quiet_)
        beginRemoveRows({}, index, index);
    sourceColumns_.erase(sourceColumns_.begin() + index);
    // The mask and the held cells of a row go together; otherwise the rows below would show their
    // neighbours' texts.
    if (!held_.empty())
        held_.erase(held_.begin() + index);
    if (!quiet_)
        endRemoveRows();
}

void ListModel::beginQuietChanges() {
    // Calls do not nest: a second begin does nothing, and the first end finishes the quiet phase.
    if (quiet_)
        return;
    beginResetModel();
    quiet_ = true;
}

void ListModel::endQuietChanges() {
    if (!quiet_)
        return;
    quiet_ = false;
    // Rows removed while quiet (a Delete of many entries) give their room back.
    if (sourceColumns_.capacity() / 2 > sourceColumns_.size() + 4096)
        sourceColumns_.shrink_to_fit();
    endResetModel();
}

std::string_view ListModel::cellBytes(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    // A marked cell comes from the source even if a text is held for it, and is empty while no
    // source is set. The result is a view, so it must not be kept across changes to the model or
    // the source.
    if (column < SourceColumnLimit && (sourceColumns_[toIndex(row)] & (1U << column)) != 0)
        return source_ != nullptr ? source_->cellText(row, column) : std::string_view();
    if (held_.empty())
        return {};
    const std::vector<std::string>& cells = held_[toIndex(row)];
    return toIndex(column) < cells.size() ? std::string_view(cells[toIndex(column)])
                                          : std::string_view();
}

std::string ListModel::heading(int column) const {
    return column >= 0 && column < columnCount() ? headings_[toIndex(column)] : std::string();
}

} // namespace parley::shell::qt
