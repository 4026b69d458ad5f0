#include "shell/qt/qt_settings_store.h"

#include "shell/qt/text_conversions.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>

namespace parley::shell::qt {
namespace {

QString keyText(std::string_view key) {
    return QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size()));
}

// Values that are not UTF-8 text (or that look like the form below) are kept in this form.
constexpr std::string_view BytesPrefix = "base64:";

bool isUtf8(QByteArrayView bytes) {
    // What is not UTF-8 does not come back the same through a string.
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

QByteArrayView viewOf(std::string_view bytes) {
    return {bytes.data(), static_cast<qsizetype>(bytes.size())};
}

} // namespace

bool QtSettingsStore::ToldSettings::event(QEvent* event) {
    if (event->type() == QEvent::UpdateRequest)
        return true;
    return QSettings::event(event);
}

QtSettingsStore::QtSettingsStore(const QString& filePath) : settings_(filePath) {
    // A write that cannot replace the file whole fails instead of writing it in place.
    settings_.setAtomicSyncRequired(true);
    writeTimer_.setSingleShot(true);
    writeTimer_.setInterval(WriteDelayMs);
    QObject::connect(&writeTimer_, &QTimer::timeout, &writeTimer_,
                     [this] { static_cast<void>(flush()); });
}

QtSettingsStore::~QtSettingsStore() {
    static_cast<void>(flush());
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
        // The toolkit reads almost anything as settings; ours are UTF-8 text, always.
        const QByteArray content = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return {nullptr, named + " cannot be read (" + file.errorString().toStdString() + ")."};
        if (content.contains('\0') || !isUtf8(content))
            return {nullptr, named + " is damaged."};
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
    if (!value.canConvert<QString>())
        return std::nullopt;
    QByteArray text = value.toString().toUtf8();
    if (text.startsWith(viewOf(BytesPrefix)))
        text = QByteArray::fromBase64(text.sliced(static_cast<qsizetype>(BytesPrefix.size())));
    return std::string(text.constData(), static_cast<std::size_t>(text.size()));
}

void QtSettingsStore::setValue(std::string_view key, std::string_view value) {
    unwritten_ = true;
    const QByteArrayView bytes = viewOf(value);
    if (isUtf8(bytes) && !value.starts_with(BytesPrefix))
        settings_.setValue(keyText(key), QString::fromUtf8(bytes));
    else
        settings_.setValue(keyText(key), QString::fromLatin1(viewOf(BytesPrefix)) +
                                             QString::fromLatin1(bytes.toByteArray().toBase64()));
}

void QtSettingsStore::remove(std::string_view key) {
    unwritten_ = true;
    settings_.remove(keyText(key));
}

bool QtSettingsStore::flush() {
    writeTimer_.stop();
    // Each write locks, reads back and syncs the file to disk: none for nothing.
    if (!unwritten_)
        return settings_.status() == QSettings::NoError;
    settings_.sync();
    const bool written = settings_.status() == QSettings::NoError;
    // Tried again at the next flush.
    unwritten_ = !written;
    return written;
}

void QtSettingsStore::flushSoon() {
    if (unwritten_ && !writeTimer_.isActive())
        writeTimer_.start();
}

} // namespace parley::shell::qt
