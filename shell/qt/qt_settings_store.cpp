#include "shell/qt/qt_settings_store.h"

#include "shell/qt/text_conversions.h"

#include <QFile>
#include <QFileInfo>
#include <QStringConverter>

namespace parley::shell::qt {
namespace {

QString keyText(std::string_view key) {
    return QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size()));
}

bool isUtf8(std::string_view bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    static_cast<void>(
        decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()))));
    return !decoder.hasError();
}

} // namespace

QtSettingsStore::QtSettingsStore(const QString& filePath)
    : settings_(filePath, QSettings::IniFormat) {
    // A write that cannot replace the file whole fails instead of writing it in place.
    settings_.setAtomicSyncRequired(true);
}

QtSettingsStore::Opened QtSettingsStore::open(std::string_view filePath) {
    const QString path = fileSystemText(filePath);
    const std::string named = "The settings file " + std::string(filePath);
    const QFileInfo info(path);
    if (info.exists()) {
        QFile file(path);
        if (!info.isFile() || !file.open(QIODevice::ReadOnly))
            return {nullptr, named + " cannot be read (" +
                                 (info.isFile() ? file.errorString().toStdString()
                                                : std::string("not a file")) +
                                 ")."};
    }
    std::unique_ptr<QtSettingsStore> store(new QtSettingsStore(path));
    if (store->settings_.status() != QSettings::NoError)
        return {nullptr, named + " is damaged."};
    return {std::move(store), {}};
}

std::optional<std::string> QtSettingsStore::value(std::string_view key) const {
    const QVariant value = settings_.value(keyText(key));
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    if (!value.canConvert<QString>())
        return std::nullopt;
    const QByteArray text = value.toString().toUtf8();
    return std::string(text.constData(), static_cast<std::size_t>(text.size()));
}

void QtSettingsStore::setValue(std::string_view key, std::string_view value) {
    if (isUtf8(value))
        settings_.setValue(keyText(key),
                           QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    else
        settings_.setValue(keyText(key),
                           QByteArray(value.data(), static_cast<qsizetype>(value.size())));
}

void QtSettingsStore::remove(std::string_view key) {
    settings_.remove(keyText(key));
}

bool QtSettingsStore::flush() {
    settings_.sync();
    return settings_.status() == QSettings::NoError;
}

} // namespace parley::shell::qt
