/*
 * Compares a translated entry with its original and reports the differences that matter as
 * findings with ready-made messages. checkTranslation first settles whether the translation is
 * empty or the same as the original, and that decides which of the other checks apply; entryState
 * reduces a similar comparison to one state. The two sides may be in different code pages or in
 * UTF-8, so equality goes through sameCharacters and length through charactersOf. Nothing is kept
 * between calls.
 */
#include "talktable/translation_checks.h"

#include <array>
#include <cstdio>
#include <unordered_map>
#include <utility>

namespace parley::talktable {
namespace {

using Coding = std::optional<CodePage>; // nothing: UTF-8

std::string toUtf8(std::string_view text, Coding page) {
    return page ? decodeToUtf8(*page, text) : std::string(text);
}

// Both texts as characters: in one coding the bytes say it already (every page maps each byte
// to a character of its own), across two pages byte by byte, else through UTF-8.
bool sameCharacters(std::string_view a, Coding pageA, std::string_view b, Coding pageB) {
    if (pageA == pageB)
        return a == b;
    // A page against UTF-8: the same character may take a different number of bytes, as é is E9 in
    // windows-1252 and C3 A9 in UTF-8, so neither sizes nor single bytes can be compared.
    if (!pageA || !pageB)
        return toUtf8(a, pageA) == toUtf8(b, pageB);
    if (a.size() != b.size())
        return false; // one byte is one character in every page
    // Equal bytes prove nothing across pages: C0 is À in windows-1252 and a Cyrillic letter in
    // windows-1251.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (decodeByte(*pageA, static_cast<unsigned char>(a[i])) !=
            decodeByte(*pageB, static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// One byte is one character in every page, and so in the table it will be stored in.
std::size_t charactersOf(std::string_view text, Coding page) noexcept {
    return page ? text.size() : characterCount(text);
}

// The ranges are spelled out so that neither the locale nor a negative char plays a part; bytes
// from 0x80 up never match.
bool tokenStart(char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The punctuation may follow the first character but not be it, so "<a-b>" is a token and "<-b>"
// is not. A space is not allowed at all, which leaves "<two words>" as plain text.
bool tokenPart(char c) noexcept {
    return tokenStart(c) || c == '.' || c == ':' || c == '=' || c == '#' || c == '-' || c == '/';
}

// The tokens for a message: the first twenty, then how many more.
std::string joined(const std::vector<std::string>& tokens) {
    constexpr std::size_t Shown = 20;
    std::string list;
    for (std::size_t i = 0; i < tokens.size() && i < Shown; ++i)
        list += (i > 0 ? ", " : "") + tokens[i];
    // With 23 tokens the list shows twenty and ends in " and 3 more".
    if (tokens.size() > Shown)
        list += " and " + std::to_string(tokens.size() - Shown) + " more";
    return list;
}

// The tokens of `from` that `against` has fewer of, once per occurrence beyond its count, in
// order of first appearance. Hashed: a hostile text may hold a great many distinct tokens.
std::vector<std::string> surplus(const std::vector<std::string_view>& from,
                                 const std::vector<std::string_view>& against) {
    // For from = a, a, b and against = a, the counts go from a 2, b 1 to a 1, b 1, and the result
    // is a, b. The keys are views, so the texts behind them must last for the whole call.
    std::unordered_map<std::string_view, long> counts;
    for (const std::string_view token : from)
        ++counts[token];
    // Tokens that only `against` has are skipped. A count may fall below zero, which simply yields
    // nothing below.
    for (const std::string_view token : against)
        if (const auto known = counts.find(token); known != counts.end())
            --known->second;
    std::vector<std::string> tokens;
    // Gives out a token's whole surplus where it first appears and leaves its count at zero, so
    // later occurrences add nothing. The find cannot miss, since every token of `from` was counted
    // above. The results are copies and outlive the texts.
    for (const std::string_view token : from)
        for (long& count = counts.find(token)->second; count > 0; --count)
            tokens.emplace_back(token);
    return tokens;
}

std::string quoted(std::string_view utf8) {
    return "\"" + std::string(utf8) + "\"";
}

// Two significant digits: 2.345 becomes "2.3".
std::string ratioText(double ratio) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2g", ratio);
    return text;
}

} // namespace

std::string_view entryStateName(EntryState state) noexcept {
    switch (state) {
    case EntryState::Untranslated:
        return "untranslated";
    case EntryState::Translated:
        return "translated";
    case EntryState::Empty:
        return "empty";
    case EntryState::NotInOriginal:
        return "not in the original";
    }
    // Reached only by a value outside the enumeration. With no default label, compilers can warn
    // when a new state has no case.
    return {};
}

// Only the texts decide; a different name does not change the state.
EntryState entryState(const CodedEntry* original, const CodedEntry& translation) {
    if (original == nullptr)
        return EntryState::NotInOriginal;
    // Must come before the test of the translation: an original without text leaves nothing to
    // translate, and two empty texts would otherwise count as Empty.
    if (original->text.empty())
        return EntryState::Translated;
    if (translation.text.empty())
        return EntryState::Empty;
    return sameCharacters(original->text, original->page, translation.text, translation.page)
               ? EntryState::Untranslated
               : EntryState::Translated;
}

// A kind not named here is a warning, and so will be any kind added later.
CheckLevel defaultLevel(CheckKind kind) noexcept {
    return kind == CheckKind::Placeholders || kind == CheckKind::LineBreaks ? CheckLevel::Error
                                                                            : CheckLevel::Warning;
}

namespace {
// Serves both lookups below, so a name reads back as the kind it was written for. A new kind needs
// a row and a larger size; without a row it has an empty name and cannot be found by one.
constexpr std::array<std::pair<CheckKind, std::string_view>, 7> KindNames{{
    {CheckKind::Placeholders, "placeholders"},
    {CheckKind::LineBreaks, "line-breaks"},
    {CheckKind::Untranslated, "untranslated"},
    {CheckKind::Empty, "empty"},
    {CheckKind::Ratio, "ratio"},
    {CheckKind::Bytes, "bytes"},
    {CheckKind::MiscName, "misc-name"},
}};
} // namespace

std::string_view checkKindName(CheckKind kind) noexcept {
    for (const auto& [known, name] : KindNames)
        if (known == kind)
            return name;
    return {};
}

std::optional<CheckKind> checkKindByName(std::string_view name) noexcept {
    for (const auto& [kind, known] : KindNames)
        if (known == name)
            return kind;
    return std::nullopt;
}

// A token is '<', an optional '/', one tokenStart character, any number of tokenPart characters
// and '>'. The results are views into `text`, which must outlive them.
std::vector<std::string_view> placeholders(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    while ((at = text.find('<', at)) != std::string_view::npos) {
        std::size_t end = at + 1;
        if (end < text.size() && text[end] == '/')
            ++end;
        if (end < text.size() && tokenStart(text[end])) {
            while (end < text.size() && tokenPart(text[end]))
                ++end;
            if (end < text.size() && text[end] == '>') {
                tokens.push_back(text.substr(at, end + 1 - at));
                at = end + 1;
                continue;
            }
        }
        // Steps over the '<' alone: in "<a<b>" the first attempt stops at the second '<', and the
        // search then finds "<b>" there. As tokenPart refuses '<', a failed attempt never runs
        // past the next candidate, and the scan stays linear.
        ++at; // not a token: a later '<' may start one
    }
    return tokens;
}

// Counts "\r\n" as one break and a lone "\r" or "\n" as one each: "a\r\nb\rc\n" has 3.
std::size_t lineBreakCount(std::string_view text) noexcept {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++count;
        } else if (text[i] == '\r') {
            ++count;
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        }
    }
    return count;
}

std::vector<UnholdableCharacter> unholdableCharacters(std::string_view utf8, CodePage page) {
    std::vector<UnholdableCharacter> found;
    std::size_t at = 0;
    while (at < utf8.size()) {
        // ASCII, which every page holds as it is, is passed over without decoding: most of a
        // text, and Replace asks this of every text it makes.
        if (static_cast<unsigned char>(utf8[at]) < 0x80) {
            ++at;
            continue;
        }
        // readUtf8 moves `at` past the character it reads, so the start is kept to give the
        // finding its position and length. In "aé", for a page without é, that is position 1,
        // length 2.
        const std::size_t start = at;
        const std::optional<char32_t> character = readUtf8(utf8, at);
        if (!character) {
            // A byte that starts no valid character is reported alone as U+FFFD, and the scan
            // resumes at the next byte. The step by hand keeps the loop from standing still.
            found.push_back({start, 1, 0xFFFD});
            ++at;
        } else if (!encode(page, *character)) {
            found.push_back({start, at - start, *character});
        }
    }
    return found;
}

// A malformed byte counts as one character, in step with unholdableCharacters: C3 A9 FF counts as
// 2.
std::size_t characterCount(std::string_view utf8) noexcept {
    std::size_t count = 0;
    std::size_t at = 0;
    while (at < utf8.size()) {
        if (!readUtf8(utf8, at))
            ++at;
        ++count;
    }
    return count;
}

std::vector<CheckFinding> checkTranslation(const CodedEntry& original,
                                           const CodedEntry& translation,
                                           const CheckLimits& limits) {
    std::vector<CheckFinding> findings;
    // The reference returned is good only until the next add, which may move the vector's
    // elements.
    const auto add = [&](CheckKind kind, std::string message) -> CheckFinding& {
        return findings.emplace_back(CheckFinding{kind, std::move(message), {}, {}});
    };
    const bool originalHasText = !original.text.empty();
    // Two empty texts are `same` but not `empty`, so they give no finding about the text.
    const bool empty = originalHasText && translation.text.empty();
    const bool same =
        sameCharacters(original.text, original.page, translation.text, translation.page);

    // An empty or unchanged translation gets its own finding below; listing every token as missing
    // would only repeat it. An original without text does come through here, and tokens in the
    // translation then count as extra.
    if (!empty && !same) {
        // Tokens and line breaks are ASCII, which every page keeps as it is: the bytes serve.
        const std::vector<std::string_view> originalTokens = placeholders(original.text);
        const std::vector<std::string_view> tokens = placeholders(translation.text);
        std::vector<std::string> missing = surplus(originalTokens, tokens);
        std::vector<std::string> extra = surplus(tokens, originalTokens);
        if (!missing.empty() || !extra.empty()) {
            std::string message = "placeholders differ from the original's:";
            if (!missing.empty())
                message += " missing " + joined(missing);
            if (!extra.empty())
                message += std::string(missing.empty() ? "" : ";") + " not in the original " +
                           joined(extra);
            CheckFinding& finding = add(CheckKind::Placeholders, std::move(message));
            // Moved only now, after the message has been built from them. The finding keeps the
            // full lists, where the message may show just twenty.
            finding.missing = std::move(missing);
            finding.extra = std::move(extra);
        }
        const std::size_t originalBreaks = lineBreakCount(original.text);
        const std::size_t breaks = lineBreakCount(translation.text);
        if (breaks != originalBreaks)
            add(CheckKind::LineBreaks, std::to_string(breaks) + " line break" +
                                           (breaks == 1 ? "" : "s") + " where the original has " +
                                           std::to_string(originalBreaks));
    }
    if (originalHasText && same)
        add(CheckKind::Untranslated, "untranslated: the text is the original's");
    if (empty)
        add(CheckKind::Empty, "empty: the original has a text");
    const std::size_t length = charactersOf(translation.text, translation.page);
    const std::size_t originalLength = charactersOf(original.text, original.page);
    // originalHasText also keeps the division below from being by zero. With a limit of 2 and an
    // original of 10 characters, 20 pass and 25 are reported as 2.5 times.
    if (limits.maxRatio && originalHasText && !same &&
        static_cast<double>(length) > *limits.maxRatio * static_cast<double>(originalLength))
        add(CheckKind::Ratio,
            std::to_string(length) + " characters, " +
                ratioText(static_cast<double>(length) / static_cast<double>(originalLength)) +
                " times the original's " + std::to_string(originalLength) + " (more than " +
                ratioText(*limits.maxRatio) + ")");
    // Characters stand for bytes here because the table stores one byte for each. Unlike the
    // ratio, this limit also holds for an unchanged text and for one whose original is empty.
    if (limits.maxBytes && length > *limits.maxBytes)
        add(CheckKind::Bytes,
            std::to_string(length) + " bytes, more than " + std::to_string(*limits.maxBytes));
    // Checked whatever the texts are like. Names are compared as characters, so the same name in
    // two code pages is no finding; the conversion to UTF-8 is for the message.
    if (!sameCharacters(original.name, original.page, translation.name, translation.page))
        add(CheckKind::MiscName,
            "the misc name " + quoted(toUtf8(translation.name, translation.page)) +
                " is not the original's " + quoted(toUtf8(original.name, original.page)));
    return findings;
}

} // namespace parley::talktable
