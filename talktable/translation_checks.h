#pragma once

#include "talktable/code_page.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parley::talktable {

// The rules that compare a translated entry with the entry of the original it translates, in
// one place for the editor and the command line. Texts are compared as characters, so an
// original and a translation in different code pages compare correctly.

// One entry: misc name and text as bytes in a table's code page (as the table holds them), or
// as UTF-8 (as a text box may hold them) when `page` is empty.
struct CodedEntry {
    std::string_view name;
    std::string_view text;
    std::optional<CodePage> page;
};

// Where an entry stands against the original. An entry whose original has no text counts as
// translated whatever it holds: there was nothing to translate.
enum class EntryState {
    Untranslated, // its text is the original's, as characters
    Translated,
    Empty,         // no text where the original has one
    NotInOriginal, // past the original's last entry
};

[[nodiscard]] std::string_view entryStateName(EntryState state) noexcept;

// `original` is null for an entry past the original's last one.
[[nodiscard]] EntryState entryState(const CodedEntry* original, const CodedEntry& translation);

enum class CheckKind {
    Placeholders, // <...> tokens that differ
    LineBreaks,   // a different number of line breaks
    Untranslated, // the text is the original's
    Empty,        // no text where the original has one
    Ratio,        // longer than the original by more than CheckLimits::maxRatio
    Bytes,        // more than CheckLimits::maxBytes bytes
    MiscName,     // a misc name other than the original's
};

inline constexpr CheckKind AllCheckKinds[] = {
    CheckKind::Placeholders, CheckKind::LineBreaks, CheckKind::Untranslated, CheckKind::Empty,
    CheckKind::Ratio,        CheckKind::Bytes,      CheckKind::MiscName,
};

enum class CheckLevel { Warning, Error };

// Placeholders and line breaks break the game's use of a text: errors. The rest: warnings.
[[nodiscard]] CheckLevel defaultLevel(CheckKind kind) noexcept;
// "placeholders", "line-breaks", "untranslated", "empty", "ratio", "bytes", "misc-name".
[[nodiscard]] std::string_view checkKindName(CheckKind kind) noexcept;
[[nodiscard]] std::optional<CheckKind> checkKindByName(std::string_view name) noexcept;

struct CheckLimits {
    std::optional<double> maxRatio; // characters of the translation per character of the original
    // Bytes of the translated text in its code page (of a UTF-8 text: its characters, each one
    // byte in any page).
    std::optional<std::size_t> maxBytes;
};

struct CheckFinding {
    CheckKind kind;
    std::string message; // UTF-8, for a person
    // Placeholders only: the original's tokens the text lacks, and the text's the original
    // lacks, once per occurrence beyond the other side's count, in order of first appearance.
    std::vector<std::string> missing;
    std::vector<std::string> extra;
};

// The findings for one entry, in the order of CheckKind. An empty text where the original has
// one gives Empty alone (its placeholders and line breaks are not missing, the text is).
[[nodiscard]] std::vector<CheckFinding> checkTranslation(const CodedEntry& original,
                                                         const CodedEntry& translation,
                                                         const CheckLimits& limits = {});

// The building blocks, on UTF-8 (or any ASCII-compatible bytes: the tokens and line breaks
// are ASCII).

// The placeholder tokens in order: '<', an optional '/', then a letter, digit or '_' and any
// more of those or of ".:=#-/", then '>'. So "<CUSTOM0>", "<FullName>", "</Start>" are tokens,
// and "a < b > c", "<>" and "<<" are not.
[[nodiscard]] std::vector<std::string_view> placeholders(std::string_view text);
// CR LF, a lone LF and a lone CR each count as one.
[[nodiscard]] std::size_t lineBreakCount(std::string_view text) noexcept;
// The characters of UTF-8 text (as typed into a box) that `page` has no byte for, where they
// stand, for marking them before a store would make them '?'. A malformed byte is one too
// (character 0xFFFD).
struct UnholdableCharacter {
    std::size_t at = 0;     // UTF-8 byte offset
    std::size_t length = 0; // its UTF-8 bytes
    char32_t character = 0;
};
[[nodiscard]] std::vector<UnholdableCharacter> unholdableCharacters(std::string_view utf8,
                                                                    CodePage page);

// Characters of UTF-8 text (code points; a malformed byte counts as one).
[[nodiscard]] std::size_t characterCount(std::string_view utf8) noexcept;

} // namespace parley::talktable
