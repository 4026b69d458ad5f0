/*
 * Holds two program-wide pointers, the installed toolkit and the running main dialog, and owns
 * neither.
 */
#include "shell/windowing.h"

namespace parley::shell {
namespace {

Windowing* installed = nullptr;
Dialog* runningMain = nullptr;

} // namespace

void Windowing::install(Windowing* windowing) noexcept {
    installed = windowing;
}

// Dereferenced unchecked, so install() must come first.
Windowing& Windowing::current() noexcept {
    return *installed;
}

void Windowing::setMainDialog(Dialog* dialog) noexcept {
    runningMain = dialog;
}

Dialog* Windowing::mainDialog() noexcept {
    return runningMain;
}

} // namespace parley::shell
