#pragma once

#include "shell/dialog.h"

namespace parley::shell {

inline constexpr int AboutLayout = 100;

// The About box: game name, product line and two credit lines; OK, Enter, Esc and the close
// box all close it through the base operations.
class AboutDialog : public Dialog {
public:
    AboutDialog() : Dialog(AboutLayout) {}
};

} // namespace parley::shell
