#pragma once

#include "editor/editor_dialog.h"
#include "editor/replace_text.h"

#include <functional>

namespace parley::editor {

inline constexpr int ReplaceLayout = 141;
inline constexpr int ReplaceFindBoxId = 1041;
inline constexpr int ReplaceWithBoxId = 1042;
inline constexpr int ReplaceMatchCaseId = 1043;
inline constexpr int ReplaceNamesOnlyId = 1044;
inline constexpr int ReplaceWholeWordsId = 1045;
inline constexpr int ReplaceRegexId = 1046;
inline constexpr int ReplaceButtonId = 1047;
inline constexpr int ReplaceAllButtonId = 1048;
inline constexpr int ReplaceCloseId = 1049;

// The Replace prompt: what to find, what to put instead and four choices, preset from the
// last use. Replace and Replace all read the boxes and hand the dialog to the window's action,
// which works on the table while the prompt stays open (its messages owned by the prompt);
// Close, Esc and the close box end it. query() is what the last button press read.
class ReplaceDialog : public EditorDialog {
public:
    using Action = std::function<void(ReplaceDialog&)>;

    ReplaceDialog(Action replace, Action replaceAll);

    void setQuery(const ReplaceQuery& query) { query_ = query; }
    [[nodiscard]] const ReplaceQuery& query() const noexcept { return query_; }

protected:
    bool onInitDialog() override;
    bool onCommand(int controlId, shell::Notification notification) override;

private:
    void readQuery();
    void replaceCommand();
    void replaceAllCommand();

    Action replace_;
    Action replaceAll_;
    ReplaceQuery query_;
};

} // namespace parley::editor
