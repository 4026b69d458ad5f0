#include "editor/entry_filter_bar.h"

#include "editor/entry_filter_workers.h"
#include "editor/entry_list.h"
#include "shell/dialog.h"

#include <memory>

namespace parley::editor {

shell::ListControl* EntryFilterBar::list() const {
    return window_.isRunning() ? window_.listControl(EntryListId) : nullptr;
}

void EntryFilterBar::bind() {
    text_.clear();
    choice_ = FilterChoice::All;
    if (shell::ListControl* rows = list()) {
        rows->setFilterListener(this);
        if (original_ && original_->state)
            rows->setFilterChoices(filterChoiceLabels());
    }
}

void EntryFilterBar::open() {
    shell::ListControl* rows = list();
    if (rows == nullptr)
        return;
    const bool wasOpen = rows->filterBarShown();
    // The threads of the filter's passes start now, and the case foldings are made, not at
    // the first key.
    FilterWorkers::shared().start();
    static_cast<void>(CaseFolding::of(document_.codePage()));
    rows->showFilterBar(true);
    // The bar opens again with the text it had: the rows are filtered by it again.
    if (!wasOpen)
        apply();
}

void EntryFilterBar::close() {
    shell::ListControl* rows = list();
    if (rows == nullptr || !rows->filterBarShown())
        return;
    // The rows first, so that the selected one is in view when the focus comes back to them.
    rows->setRowFilter({});
    rows->showFilterBar(false);
}

bool EntryFilterBar::isOpen() const {
    const shell::ListControl* rows = list();
    return rows != nullptr && rows->filterBarShown();
}

void EntryFilterBar::setOriginal(std::optional<FilterOriginal> original) {
    const bool hadChoices = original_ && original_->state;
    original_ = std::move(original);
    const bool hasChoices = original_ && original_->state;
    if (!hasChoices)
        choice_ = FilterChoice::All;
    if (shell::ListControl* rows = list(); rows != nullptr && hadChoices != hasChoices)
        rows->setFilterChoices(hasChoices ? filterChoiceLabels() : std::vector<std::string>{});
    refresh();
}

void EntryFilterBar::filterChanged(std::string_view text, int choice) {
    text_ = text;
    const int last = static_cast<int>(FilterChoice::Empty);
    choice_ = choice >= 0 && choice <= last ? static_cast<FilterChoice>(choice) : FilterChoice::All;
    apply();
}

void EntryFilterBar::refresh() {
    if (isOpen())
        apply();
}

void EntryFilterBar::apply() {
    shell::ListControl* rows = list();
    if (rows == nullptr)
        return;
    // The filter goes with the list's predicate, which asks it again whenever the rows are made
    // anew (Open, Undo of many entries).
    auto filter = std::make_shared<const EntryFilter>(text_, choice_, document_.codePage(),
                                                      original_ ? &*original_ : nullptr);
    if (filter->passesAll()) {
        // While the bar is open the rows stay behind the filter, every one let through, so that
        // the next key only changes which rows are shown: the list's model is swapped when the
        // bar opens and closes, not on a key.
        if (rows->filterBarShown())
            rows->setRowFilter([](std::span<std::uint8_t>) {});
        else
            rows->setRowFilter({});
        return;
    }
    const talktable::EntryTable& table = document_.table();
    rows->setRowFilter(
        [filter, &table](std::span<std::uint8_t> shown) { filter->markHidden(table, shown); });
}

} // namespace parley::editor
