#pragma once

#include "editor/editor_dialog.h"

#include <cstdint>

namespace parley::editor {

inline constexpr int EntryNumberLayout = 130;
inline constexpr int EntryNumberBoxId = 1007;
inline constexpr int EntryNumberOkId = 1004;

// The modal prompt for one unsigned number. OK takes the field's value (0 when it is no
// number); Esc and the close box keep the preset. It checks no range: its callers do.
class EntryNumberDialog : public EditorDialog {
public:
    EntryNumberDialog();

    void setNumber(std::uint32_t value) noexcept { number_ = value; }
    [[nodiscard]] std::uint32_t getNumber() const noexcept { return number_; }

protected:
    bool onInitDialog() override;
    bool onCommand(int controlId, shell::Notification notification) override;

private:
    void okCommand();

    std::uint32_t number_ = 0;
};

} // namespace parley::editor
