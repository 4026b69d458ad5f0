#pragma once

#include "shell/dialog.h"

namespace parley::app {

inline constexpr int AboutLayout = 100;

// The About box: game name, product line and two credit lines; OK, Enter, Esc and the close
// box all close it through the base operations.
class AboutDialog : public shell::Dialog {
public:
    AboutDialog() : shell::Dialog(AboutLayout) {}
};

} // namespace parley::app
