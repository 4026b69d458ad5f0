/*
 * Runs the prompt for an optional length ratio: the preset fills the box, and OK parses the box
 * back into the same member. The ratio changes only once the input is accepted, so the caller
 * should look at confirmed() after the prompt closes.
 */
#include "editor/length_ratio_dialog.h"

#include "editor/length_ratio.h"

#include <array>
#include <string>

namespace parley::editor {
namespace {

// A ratio is a few characters; a text that fills this is none, whatever it starts with.
constexpr std::size_t RatioTextCapacity = 256;

} // namespace

LengthRatioDialog::LengthRatioDialog() : EditorDialog(LengthRatioLayout) {}

bool LengthRatioDialog::onInitDialog() {
    EditorDialog::onInitDialog();
    setControlText(LengthRatioBoxId, ratio_ ? lengthRatioText(*ratio_) : std::string());
    return true;
}

bool LengthRatioDialog::onCommand(int controlId, shell::Notification notification) {
    static constexpr std::array<Command<LengthRatioDialog>, 2> table{{
        {LengthRatioOkId, shell::Notification::Clicked, &LengthRatioDialog::okCommand},
        {LengthRatioCancelId, shell::Notification::Clicked, &LengthRatioDialog::onCancel},
    }};
    return dispatchCommand(*this, table, controlId, notification);
}

void LengthRatioDialog::okCommand() {
    const std::string text = controlText(LengthRatioBoxId, RatioTextCapacity);
    // A 254-character text is still parsed; 255 characters may have been cut off at the capacity,
    // so they count as no number.
    const std::optional<double> ratio =
        text.size() + 1 < RatioTextCapacity ? parseLengthRatio(text) : std::nullopt;
    // No ratio can mean blank or malformed input; only text with something besides blanks is
    // refused.
    if (!ratio && text.find_first_not_of(" \t") != std::string::npos) {
        static_cast<void>(messageBox("Give a number above 0, such as 1.5, or leave the box empty "
                                     "for no limit.",
                                     "Length ratio", shell::MessageExclamationOk));
        return;
    }
    ratio_ = ratio;
    confirmed_ = true;
    endDialog(EndCode);
}

} // namespace parley::editor
