#pragma once

#include "editor/find_text.h"
#include "talktable/code_page.h"
#include "talktable/entry_table.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parley::editor {

struct ReplaceQuery {
    std::string findText;    // bytes in the table's code page
    std::string replaceText; // the same; with a regular expression, $1 and ${name} name groups
    bool matchCase = false;
    bool miscNamesOnly = false;
    bool wholeWords = false;
    bool regularExpression = false;
};

// The longest text and misc name a replacement may leave (what the entry editor stores).
inline constexpr std::size_t MaxReplacedTextBytes = 65535;
inline constexpr std::size_t MaxReplacedMiscNameBytes = talktable::EntryRecord::MaxMiscNameLength;

// Why an entry's replacement was not made.
enum class ReplaceRefusal {
    Unholdable,      // the result holds a character the code page has no byte for
    TextTooLong,     // the text would pass MaxReplacedTextBytes
    MiscNameTooLong, // the misc name would pass MaxReplacedMiscNameBytes
    ZeroByte,        // the result holds a zero byte, which would cut it short
};

// One entry with every match replaced.
struct EntryReplacement {
    // Unchanged: there were matches, but replacing them gives the same bytes.
    enum class Outcome { NoMatch, Unchanged, Replaced, Refused, Failed };
    Outcome outcome = Outcome::NoMatch;
    ReplaceRefusal refusal = ReplaceRefusal::Unholdable; // with Refused
    std::string error;                                   // with Failed: what went wrong
    bool miscNameChanged = false;
    bool textChanged = false;
    std::string miscName; // with Replaced: the whole misc name as it becomes
    // With Replaced: every byte of the text as it becomes; what followed its first zero byte
    // (which the list does not show, nor Replace touch) is kept as it was.
    std::string text;
};

// Matches and replaces one query in entries, in the table's code page. Without a regular
// expression it compares bytes under Find's case folding; with one, the texts go to PCRE2 as
// UTF-8 (Unicode letters, Unicode case) and the results come back into the code page. Built
// once per command.
class TextReplacer {
public:
    // An expression that does not compile leaves the replacer invalid, error() saying why.
    TextReplacer(const ReplaceQuery& query, talktable::CodePage page);
    ~TextReplacer();
    TextReplacer(const TextReplacer&) = delete;
    TextReplacer& operator=(const TextReplacer&) = delete;

    // False for an empty search text or an expression that does not compile.
    [[nodiscard]] bool valid() const noexcept { return error_.empty() && !query_.findText.empty(); }
    // "missing closing parenthesis at character 4" (characters counted from 1), or empty.
    [[nodiscard]] const std::string& error() const noexcept { return error_; }

    // Whether the misc name, or unless miscNamesOnly the text (up to its first zero byte, as
    // the list shows it), holds a match. An expression that fails on the text counts as a
    // match, so that replacing it reports why.
    [[nodiscard]] bool matches(std::string_view miscName, std::string_view text) const;
    // Every match replaced in the misc name and, unless miscNamesOnly, in the text up to its
    // first zero byte. A result the entry cannot take is Refused; an expression that fails on
    // this entry (its replacement names no group, the match takes too long) is Failed.
    [[nodiscard]] EntryReplacement replaceInEntry(std::string_view miscName,
                                                  std::string_view text) const;

    // One field's result; its buffers are used again for the next entry.
    struct FieldResult {
        EntryReplacement::Outcome outcome = EntryReplacement::Outcome::NoMatch;
        ReplaceRefusal refusal = ReplaceRefusal::Unholdable;
        std::string error;
        std::string bytes;
        std::string subject; // an expression's: the field as UTF-8, and its result
        std::string output;
    };
    struct Fields {
        FieldResult name;
        FieldResult body;
        EntryReplacement::Outcome outcome = EntryReplacement::Outcome::NoMatch;
        ReplaceRefusal refusal = ReplaceRefusal::Unholdable;
        std::string error;
        std::size_t hiddenAt = 0; // where the text's first zero byte is (its size without one)
    };
    // replaceInEntry for many entries in a row: the result is left in `fields`, whose buffers
    // serve again for the next entry. With Replaced, fields.name.bytes and fields.body.bytes
    // hold the new misc name and the new text up to where the old one's zero byte was.
    void replaceFields(std::string_view miscName, std::string_view text, Fields& fields) const;

private:
    struct Expression;
    void replaceField(std::string_view bytes, std::size_t limit, FieldResult& into) const;
    void replacePlain(std::string_view bytes, std::size_t limit, FieldResult& into) const;
    void replaceRegex(std::string_view bytes, std::size_t limit, FieldResult& into) const;
    [[nodiscard]] bool fieldMatches(std::string_view bytes) const;
    // The next plain match from `from` on that Whole words allows, or npos.
    [[nodiscard]] std::size_t nextPlainMatch(std::string_view bytes, std::size_t from) const;

    ReplaceQuery query_;
    talktable::CodePage page_;
    std::optional<TextMatcher> matcher_;
    std::unique_ptr<Expression> expression_;
    std::string error_;
};

// An entry the replacement was not made in, and why.
struct RefusedEntry {
    std::uint32_t index;
    ReplaceRefusal refusal;
};

// The next entry after `from`, round the end and back to `from` itself, that holds a match;
// without `from` from the first entry on. Nothing when none does.
[[nodiscard]] std::optional<std::uint32_t> findReplaceEntry(const talktable::EntryTable& table,
                                                            const TextReplacer& replacer,
                                                            std::optional<std::uint32_t> from);

} // namespace parley::editor
