#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;

namespace parley::shell::qt {

// A list's filter bar: a text box and, when there are choices, a drop-down list beside it.
// Esc in it asks to close it.
class ListFilterBar final : public QWidget {
public:
    explicit ListFilterBar(QWidget* parent);

    // changed: the text or the choice changed; closing: Esc was pressed; done: Enter was
    // pressed (the window's default button is not the bar's).
    void onUser(std::function<void()> changed, std::function<void()> closing,
                std::function<void()> done) {
        changed_ = std::move(changed);
        closing_ = std::move(closing);
        done_ = std::move(done);
    }
    // None: the drop-down list is hidden. The first is chosen.
    void setChoices(const std::vector<std::string>& labels);

    [[nodiscard]] QLineEdit& textBox() const noexcept { return *text_; }
    [[nodiscard]] QComboBox& choiceBox() const noexcept { return *choice_; }
    [[nodiscard]] int choice() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* text_;
    QComboBox* choice_;
    std::function<void()> changed_;
    std::function<void()> closing_;
    std::function<void()> done_;
};

} // namespace parley::shell::qt
