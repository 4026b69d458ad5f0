#pragma once

#include "editor/document.h"
#include "editor/entry_filter.h"
#include "shell/list_control.h"

#include <optional>
#include <string>
#include <string_view>

namespace parley::shell {
class Dialog;
} // namespace parley::shell

namespace parley::editor {

// The filter bar of the main window's entry list: what is typed in it narrows the list to the
// entries the filter lets through, as it is typed; the rows keep their entry numbers. Closed,
// the list shows every entry again. Every operation does nothing while the window does not
// run.
class EntryFilterBar final : public shell::ListFilterListener {
public:
    EntryFilterBar(shell::Dialog& window, const Document& document) noexcept
        : window_(window), document_(document) {}

    // Once the window runs and its list is bound: listens to the list's bar.
    void bind();
    // Shows the bar, the keyboard focus in its text (which it keeps from when it was last
    // open, and filters by again).
    void open();
    // Hides the bar; every row shows again, the selected one still selected and in view.
    void close();
    [[nodiscard]] bool isOpen() const;

    // An original open beside the table (nothing: none). With one whose states are known, the
    // bar offers its choice of state; its texts are looked in too.
    void setOriginal(std::optional<FilterOriginal> original);
    // Asks the filter of every row again (the code page or the texts changed).
    void refresh();

    void filterChanged(std::string_view text, int choice) override;
    void filterBarClosed() override { close(); }

private:
    [[nodiscard]] shell::ListControl* list() const;
    void apply();

    shell::Dialog& window_;
    const Document& document_;
    std::string text_;
    FilterChoice choice_ = FilterChoice::All;
    std::optional<FilterOriginal> original_;
};

} // namespace parley::editor
