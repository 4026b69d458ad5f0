#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace parley::shell::qt {

// The text of a multi-line box. At the interface a line break is CR LF; inside the widget it
// is a paragraph break. A CR or LF that is not part of a CR LF pair is kept as a visible
// stand-in character, so that every byte string comes back as it went in.
inline constexpr char16_t LoneCarriageReturn = u'\u240D'; // SYMBOL FOR CARRIAGE RETURN
inline constexpr char16_t LoneLineFeed = u'\u240A';       // SYMBOL FOR LINE FEED

[[nodiscard]] QString multiLineToWidget(std::string_view bytes);
// raw: the document's raw text (paragraph and line separators, no-break spaces kept).
[[nodiscard]] std::string multiLineFromWidget(QStringView raw);

// Window titles and message texts are the file system's bytes.
[[nodiscard]] QString fileSystemText(std::string_view bytes);
[[nodiscard]] std::string fileSystemBytes(const QString& text);

// A window title for QWidget::setWindowTitle, which would swallow a "[*]" in a path.
[[nodiscard]] QString escapeWindowTitle(QString title);

} // namespace parley::shell::qt
