#include "shell/windowing.h"

namespace parley::shell {
namespace {

Windowing* installed = nullptr;

} // namespace

void Windowing::install(Windowing* windowing) noexcept {
    installed = windowing;
}

Windowing& Windowing::current() noexcept {
    return *installed;
}

} // namespace parley::shell
