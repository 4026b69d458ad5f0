#pragma once

#include <functional>

namespace parley::bench {

// Runs `prepare`, a command-line benchmark's set-up of its files. False, with the reason on
// standard error, when it answers false or a command it uses fails.
[[nodiscard]] bool prepareBenchmarkFiles(const std::function<bool()>& prepare);

} // namespace parley::bench
