#pragma once

#include "editor/editor_dialog.h"
#include "editor/find_text.h"

#include <cstdint>

namespace parley::editor {

inline constexpr int FindLayout = 131;
inline constexpr int FindTextBoxId = 1008;
inline constexpr int FindMatchCaseId = 1009;
inline constexpr int FindNamesOnlyId = 1010;
inline constexpr int FindButtonId = 1011;
inline constexpr int FindCancelId = 1012;

inline constexpr int GoToLayout = 132;
inline constexpr int GoToNumberBoxId = 1013;
inline constexpr int GoToOkId = 1014;
inline constexpr int GoToCancelId = 1015;

// The Find prompt: the search text and its two choices, preset from the last search. Find
// takes them; Cancel, Esc and the close box leave the query as it was and confirmed() false.
class FindDialog : public EditorDialog {
public:
    FindDialog();

    void setQuery(const FindQuery& query) { query_ = query; }
    [[nodiscard]] const FindQuery& query() const noexcept { return query_; }
    [[nodiscard]] bool confirmed() const noexcept { return confirmed_; }

protected:
    bool onInitDialog() override;
    bool onCommand(int controlId, shell::Notification notification) override;

private:
    void findCommand();

    FindQuery query_;
    bool confirmed_ = false;
};

// The Go to prompt: one entry number, preset by the caller. OK takes the field's value (0 when
// it is no number); Cancel, Esc and the close box leave the preset and confirmed() false.
class GoToDialog : public EditorDialog {
public:
    GoToDialog();

    void setNumber(std::uint32_t value) noexcept { number_ = value; }
    [[nodiscard]] std::uint32_t number() const noexcept { return number_; }
    [[nodiscard]] bool confirmed() const noexcept { return confirmed_; }

protected:
    bool onInitDialog() override;
    bool onCommand(int controlId, shell::Notification notification) override;

private:
    void okCommand();

    std::uint32_t number_ = 0;
    bool confirmed_ = false;
};

} // namespace parley::editor
