#pragma once

#include "shell/settings_store.h"

#include <QSettings>

#include <memory>
#include <string>
#include <string_view>

namespace parley::shell::qt {

// Settings in an INI file through QSettings, replaced whole at each flush (QSettings writes a
// new file beside it and renames it over the old one, and refuses a write it cannot make so).
// Values that are UTF-8 are kept as text, others as bytes.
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

private:
    explicit QtSettingsStore(const QString& filePath);

    QSettings settings_;
};

} // namespace parley::shell::qt
