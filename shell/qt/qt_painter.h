#pragma once

#include "shell/events.h"

class QPainter;
class QWidget;

namespace parley::shell::qt {

// What a dialog may do while its window paints, on a QPainter over the window.
class QtPainter final : public Painter {
public:
    QtPainter(QWidget& window, QPainter& painter) noexcept : window_(window), painter_(painter) {}

    [[nodiscard]] bool windowMinimised() const override;
    [[nodiscard]] Size clientSize() const override;
    [[nodiscard]] Size standardIconSize() const override;
    void eraseIconBackground() override;
    void drawIcon(int x, int y, int iconId) override;
    // The toolkit has painted the background already; controls paint themselves.
    void defaultPainting() override {}

private:
    QWidget& window_;
    QPainter& painter_;
};

} // namespace parley::shell::qt
