/*
 * Sends a table out as a file image: offsets first, then the pieces in order.
 */
#include "cli/table_bytes.h"

#include "talktable/table_form.h"

namespace parley::tlktool {

void writeTableBytes(EntryTable& table, OutputSink& sink) {
    std::uint64_t size = 0;
    // A table too large fails here, before its offsets change or a byte goes out.
    if (const talktable::FileResult sized = talktable::tableFormSize(table, size); !sized.ok())
        throw Failure(sized.reason());
    talktable::setFormOffsets(table);
    ChunkedOutput out(sink);
    (void)talktable::writeTableForm(table, [&](std::string_view piece) {
        out.append(piece);
        return true;
    });
    out.finish();
}

} // namespace parley::tlktool
