/*
 * Sets SIGXFSZ to ignored for the whole process, every thread included; programs started through
 * exec inherit this.
 */
#include "talktable/file_size_signal.h"

#include <csignal>

namespace parley::talktable {

void ignoreFileSizeSignal() noexcept {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    (void)::sigaction(SIGXFSZ, &ignore, nullptr);
}

} // namespace parley::talktable
