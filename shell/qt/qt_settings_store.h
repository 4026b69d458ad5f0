#pragma once

#include "shell/settings_store.h"

#include <QSettings>
#include <QTimer>

#include <memory>
#include <string>
#include <string_view>

namespace parley::shell::qt {

// Settings in an INI file through QSettings, replaced whole at each flush (QSettings writes a
// new file beside it, syncs it to disk and renames it over the old one, and refuses a write it
// cannot make so). Values that are UTF-8 are kept as text, others as bytes. flushSoon() writes
// on a timer of the event loop, a second after the first change that asked for it.
class QtSettingsStore final : public SettingsStore {
public:
    // The store, or, for a file that exists but cannot be read or is not a settings file, none
    // and what is wrong with it (a sentence that names the file).
    struct Opened {
        std::unique_ptr<QtSettingsStore> store;
        std::string problem;
    };
    // filePath: file-system bytes. Its folder is made at the first flush.
    [[nodiscard]] static Opened open(std::string_view filePath);

    [[nodiscard]] std::optional<std::string> value(std::string_view key) const override;
    void setValue(std::string_view key, std::string_view value) override;
    void remove(std::string_view key) override;
    bool flush() override;
    void flushSoon() override;

    ~QtSettingsStore() override;
    QtSettingsStore(const QtSettingsStore&) = delete;
    QtSettingsStore& operator=(const QtSettingsStore&) = delete;

    // How long flushSoon() waits.
    static constexpr int WriteDelayMs = 1000;

private:
    // QSettings writes by itself at the event loop's next turn after a change, which is still
    // on the way of what the user waits for (the list's first paint after an Open): here it
    // writes only when told to, and at its end.
    class ToldSettings final : public QSettings {
    public:
        explicit ToldSettings(const QString& filePath) : QSettings(filePath, IniFormat) {}

    protected:
        bool event(QEvent* event) override;
    };

    explicit QtSettingsStore(const QString& filePath);

    ToldSettings settings_;
    QTimer writeTimer_;
    bool unwritten_ = false;
};

} // namespace parley::shell::qt
