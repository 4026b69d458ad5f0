#pragma once

#include "editor/editor_dialog.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace parley::editor {

inline constexpr int RecoverLayout = 140;
inline constexpr int RecoverListId = 1040;
inline constexpr int RecoverRestoreId = 1041;
inline constexpr int RecoverCancelId = 1042;

// "Recover unsaved changes...": the recovery copies, one a row (file, time, changes), newest
// first, the first one selected. Restore (the default button, Enter) or a double-click chooses
// the selected one; Cancel, Esc and the close box choose none.
class RecoverDialog : public EditorDialog {
public:
    using Row = std::array<std::string, 3>;

    explicit RecoverDialog(std::vector<Row> rows);

    // The row chosen, once the dialog has ended.
    [[nodiscard]] std::optional<std::size_t> chosen() const noexcept { return chosen_; }

protected:
    bool onInitDialog() override;
    bool onCommand(int controlId, shell::Notification notification) override;

private:
    void restoreCommand();

    std::vector<Row> rows_;
    std::optional<std::size_t> chosen_;
};

} // namespace parley::editor
