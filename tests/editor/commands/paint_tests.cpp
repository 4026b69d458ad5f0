// What the main window paints: its icon, centred, while minimised; else the default painting.

#include "tests/editor/commands/editor_fixture.h"

#include <string>
#include <vector>

namespace parley::editor::test {
namespace {

using PaintTest = EditorTest;

// Records what the main window paints.
class RecordingPainter : public shell::Painter {
public:
    bool minimised = false;
    shell::Size client;
    shell::Size icon{32, 32};
    std::vector<std::string> calls;

    bool windowMinimised() const override { return minimised; }
    shell::Size clientSize() const override { return client; }
    shell::Size standardIconSize() const override { return icon; }
    void eraseIconBackground() override { calls.push_back("erase"); }
    void drawIcon(int x, int y, int iconId) override {
        calls.push_back("icon " + std::to_string(iconId) + " at " + std::to_string(x) + "," +
                        std::to_string(y));
    }
    void defaultPainting() override { calls.push_back("default"); }
};

TEST_F(PaintTest, AMinimisedWindowPaintsItsIconCentredElseTheDefault) {
    struct Case {
        bool minimised;
        shell::Size client;
        std::vector<std::string> calls;
    };
    // Halves round toward zero, also when the client area is smaller than the icon.
    const std::vector<Case> cases{
        {false, {100, 50}, {"default"}},
        {true, {32, 32}, {"erase", "icon 128 at 0,0"}},
        {true, {100, 50}, {"erase", "icon 128 at 34,9"}},
        {true, {20, 31}, {"erase", "icon 128 at -5,0"}},
    };
    for (const Case& c : cases) {
        RecordingPainter painter;
        painter.minimised = c.minimised;
        painter.client = c.client;
        window.handlePaint(painter);
        EXPECT_EQ(painter.calls, c.calls);
    }
}

} // namespace
} // namespace parley::editor::test
