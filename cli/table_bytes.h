#pragma once

#include "cli/output_sink.h"
#include "cli/support.h"

namespace parley::tlktool {

// Writes the table's file, byte for byte what the core's save writes (every stringOffset is
// recomputed in the table, as a save does), for an output that is no file to save, such as
// standard output. Throws Failure when the texts are too large for a talk table.
void writeTableBytes(EntryTable& table, OutputSink& sink);

} // namespace parley::tlktool
