#pragma once

#include "resources/dialog_layout.h"

class QWidget;

namespace parley::shell::qt {

class DialogUnits;

// Makes the widget for one control of a layout, placed and sized in dialog units, with its
// text, focus policy (tab stop or click only) and visibility.
[[nodiscard]] QWidget* createControl(const resources::ControlLayout& layout, QWidget& parent,
                                     const DialogUnits& units);

} // namespace parley::shell::qt
