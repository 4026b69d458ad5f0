#pragma once

#include "editor/editor_dialog.h"

#include <optional>

namespace parley::editor {

inline constexpr int LengthRatioLayout = 134;
inline constexpr int LengthRatioBoxId = 1030;
inline constexpr int LengthRatioOkId = 1031;
inline constexpr int LengthRatioCancelId = 1032;

// The prompt for the length ratio of the checks against the original, preset by the caller.
// OK takes a number above 0, or an empty box for none; anything else is refused with a
// message and the prompt stays. Cancel, Esc and the close box keep the preset and leave
// confirmed() false.
class LengthRatioDialog : public EditorDialog {
public:
    LengthRatioDialog();

    void setRatio(std::optional<double> ratio) noexcept { ratio_ = ratio; }
    [[nodiscard]] std::optional<double> ratio() const noexcept { return ratio_; }
    [[nodiscard]] bool confirmed() const noexcept { return confirmed_; }

protected:
    bool onInitDialog() override;
    bool onCommand(int controlId, shell::Notification notification) override;

private:
    void okCommand();

    std::optional<double> ratio_;
    bool confirmed_ = false;
};

} // namespace parley::editor
