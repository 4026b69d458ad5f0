/*
 * Finds and replaces one query in table entries by one of two routes, chosen when a TextReplacer
 * is built: a byte matcher for plain text, or a PCRE2 expression run on UTF-8 copies. matches()
 * only tests an entry. replaceFields sends each field through replaceField to the plain or the
 * regex route, then settles both results into one outcome. An entry is all or nothing: a failure
 * or refusal in one field holds back the other. Even const methods write to the expression's match
 * data, so one replacer must not serve two threads at once.
 */
#include "editor/replace_text.h"

#include "talktable/translation_checks.h"

// Must stand before the include: it makes the unsuffixed pcre2_ names mean the 8-bit library,
// which UTF-8 needs.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <utility>

namespace parley::editor {
namespace {

using talktable::CodePage;

// A match that backtracks past this gives up with an error rather than freeze the window.
constexpr std::uint32_t MatchLimit = 2'000'000;

// Whole words: no word character on either side of the match, as the plain search checks.
constexpr std::string_view WordStart = "(?<!\\w)(?:";
constexpr std::string_view WordEnd = ")(?!\\w)";

// Takes both kinds of PCRE2 code, the positive ones from compiling and the negative ones from
// matching or substituting.
std::string pcreMessage(int code) {
    std::array<PCRE2_UCHAR, 256> buffer{};
    const int length = pcre2_get_error_message(code, buffer.data(), buffer.size());
    // Negative when PCRE2 has no text for the code or the buffer is too small; the bare number is
    // then shown.
    if (length < 0)
        return "error " + std::to_string(code);
    return {reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(length)};
}

// The character that byte `offset` of UTF-8 text begins or falls in, counted from 1.
std::size_t characterAt(std::string_view utf8, std::size_t offset) {
    // Counts the bytes before `offset` that are not UTF-8 continuation bytes (10xxxxxx). In "aéb",
    // b is at byte offset 3: a and the first byte of é count, the second byte of é does not, so b
    // is character 3.
    std::size_t characters = 1;
    for (std::size_t i = 0; i < offset && i < utf8.size(); ++i)
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80)
            ++characters;
    return characters;
}

// Which bytes of each code page stand for a word character, as PCRE2 with Unicode properties
// sees it, so that plain Whole words and the expressions' agree.
const std::array<bool, 256>& wordBytes(CodePage page) {
    using talktable::AllCodePages;
    // Built on the first call and kept for the whole run, one table for each code page, so later
    // calls only look up.
    static const auto tables = [] {
        std::array<std::array<bool, 256>, AllCodePages.size()> all{};
        int error = 0;
        PCRE2_SIZE offset = 0;
        pcre2_code* word =
            pcre2_compile(reinterpret_cast<PCRE2_SPTR>("\\w"), 2,
                          PCRE2_UTF | PCRE2_UCP | PCRE2_ANCHORED, &error, &offset, nullptr);
        // With every byte left false, Whole words finds no word character beside a match and lets
        // every match through.
        if (word == nullptr)
            return all;
        pcre2_match_data* data = pcre2_match_data_create_from_pattern(word, nullptr);
        for (std::size_t p = 0; p < AllCodePages.size(); ++p) {
            // Starts at 1, so the zero byte is never a word character.
            for (unsigned byte = 1; byte < 256; ++byte) {
                std::string utf8;
                talktable::appendUtf8(
                    utf8, talktable::decodeByte(AllCodePages[p], static_cast<unsigned char>(byte)));
                all[p][byte] = pcre2_match(word, reinterpret_cast<PCRE2_SPTR>(utf8.data()),
                                           utf8.size(), 0, 0, data, nullptr) >= 0;
            }
        }
        pcre2_match_data_free(data);
        pcre2_code_free(word);
        return all;
    }();
    for (std::size_t p = 0; p < AllCodePages.size(); ++p)
        if (AllCodePages[p] == page)
            return tables[p];
    // A page that is not in AllCodePages gets the first page's table.
    return tables[0];
}

} // namespace

// Owns the three PCRE2 objects. Each may still be null when the constructor gives up half way,
// which the PCRE2 free functions accept. Copying is ruled out because two owners would free the
// same objects twice.
struct TextReplacer::Expression {
    pcre2_code* code = nullptr;
    pcre2_match_data* data = nullptr;
    pcre2_match_context* context = nullptr;
    std::string replacement; // UTF-8

    Expression() = default;
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;
    ~Expression() {
        pcre2_match_data_free(data);
        pcre2_match_context_free(context);
        pcre2_code_free(code);
    }
};

TextReplacer::TextReplacer(const ReplaceQuery& query, CodePage page) : query_(query), page_(page) {
    // Leaves both matcher_ and expression_ unset. valid() is false then, and has to be checked
    // before anything that uses them.
    if (query_.findText.empty())
        return;
    if (!query_.regularExpression) {
        // The plain route works on code page bytes throughout, so neither the search text nor the
        // replacement is converted.
        matcher_.emplace(query_.findText,
                         query_.matchCase ? CaseFolding::exact() : CaseFolding::of(page_));
        return;
    }
    const std::string pattern = talktable::decodeToUtf8(page_, query_.findText);
    std::uint32_t options = PCRE2_UTF | PCRE2_UCP;
    if (!query_.matchCase)
        options |= PCRE2_CASELESS;
    int code = 0;
    PCRE2_SIZE offset = 0;
    auto expression = std::make_unique<Expression>();
    // What the person typed is checked alone, so that the words' frame around it can neither
    // hide a fault (an unpaired ")") nor move its place.
    expression->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     options, &code, &offset, nullptr);
    if (expression->code == nullptr) {
        error_ =
            pcreMessage(code) + " at character " + std::to_string(characterAt(pattern, offset));
        // The half-built expression is freed here and expression_ stays null; the error text makes
        // valid() false.
        return;
    }
    if (query_.wholeWords) {
        // The group keeps alternatives together: without it, in "cat|dog" the look-behind would
        // bind to cat alone and the look-ahead to dog alone. It captures nothing, so $1 still
        // means the first group the person typed.
        const std::string framed = std::string(WordStart) + pattern + std::string(WordEnd);
        pcre2_code_free(expression->code);
        expression->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(framed.data()), framed.size(),
                                         options, &code, &offset, nullptr);
        // A pattern that compiles alone can still fail here: \Qabc quotes to the end of the
        // pattern and so swallows the frame's closing parenthesis. No character is named, since
        // the offset would count the frame too.
        if (expression->code == nullptr) {
            error_ = pcreMessage(code);
            return;
        }
    }
    // The compiler may fall short of memory for the fast form: the plain one then serves.
    static_cast<void>(pcre2_jit_compile(expression->code, PCRE2_JIT_COMPLETE));
    expression->data = pcre2_match_data_create_from_pattern(expression->code, nullptr);
    expression->context = pcre2_match_context_create(nullptr);
    if (expression->data == nullptr || expression->context == nullptr)
        throw std::bad_alloc();
    // fieldMatches and replaceRegex both pass this context, so the limit holds for testing as well
    // as for replacing.
    pcre2_set_match_limit(expression->context, MatchLimit);
    expression->replacement = talktable::decodeToUtf8(page_, query_.replaceText);
    // Handed over only once complete, so a set expression_ has its code, match data, context and
    // replacement.
    expression_ = std::move(expression);
}

TextReplacer::~TextReplacer() = default;

std::size_t TextReplacer::nextPlainMatch(std::string_view bytes, std::size_t from) const {
    const std::size_t length = query_.findText.size();
    const std::array<bool, 256>& word = wordBytes(page_);
    const auto isWord = [&](std::size_t at) { return word[static_cast<unsigned char>(bytes[at])]; };
    // An empty field has no plain match, while an expression such as ^$ can match one.
    while (from < bytes.size()) {
        const std::size_t found = matcher_->find(bytes.substr(from));
        if (found == std::string_view::npos)
            return found;
        const std::size_t at = from + found;
        // Relies on a match having as many bytes as the search text, whatever the case folding.
        const std::size_t end = at + length;
        if (!query_.wholeWords ||
            ((at == 0 || !isWord(at - 1)) && (end == bytes.size() || !isWord(end))))
            return at;
        // Moves on one byte, not a whole match, because the next candidate may overlap the refused
        // one. Searching "a a" in "ba a a", the candidate at 1 fails because of the b before it,
        // and the one at 3 is good; resuming at 4 would miss it.
        from = at + 1;
    }
    return std::string_view::npos;
}

bool TextReplacer::fieldMatches(std::string_view bytes) const {
    if (matcher_)
        return nextPlainMatch(bytes, 0) != std::string_view::npos;
    const std::string subject = talktable::decodeToUtf8(page_, bytes);
    const int found = pcre2_match(expression_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                                  subject.size(), 0, 0, expression_->data, expression_->context);
    return found != PCRE2_ERROR_NOMATCH;
}

bool TextReplacer::matches(std::string_view miscName, std::string_view text) const {
    if (!valid())
        return false;
    if (fieldMatches(miscName))
        return true;
    // Without a zero byte, find gives npos and substr keeps the whole text.
    return !query_.miscNamesOnly && fieldMatches(text.substr(0, text.find('\0')));
}

void TextReplacer::replaceField(std::string_view bytes, std::size_t limit,
                                FieldResult& into) const {
    using Outcome = EntryReplacement::Outcome;
    // `into` still holds the previous entry's result. Its outcome and bytes are reset here;
    // refusal and error are not, so they mean something only with Refused and Failed.
    into.outcome = Outcome::NoMatch;
    into.bytes.clear();
    if (matcher_)
        replacePlain(bytes, limit, into);
    else
        replaceRegex(bytes, limit, into);
    if (into.outcome != Outcome::Replaced)
        return;
    // Only the finished bytes are checked, so a zero byte is caught whether it came from the
    // replacement or from the field.
    if (into.bytes.find('\0') != std::string::npos) {
        into.outcome = Outcome::Refused;
        into.refusal = ReplaceRefusal::ZeroByte;
    } else if (into.bytes == bytes) {
        // Replacing "cat" with "cat" while ignoring case changes "Cat" but leaves "cat" as it was;
        // the second case ends here.
        into.outcome = Outcome::Unchanged;
    }
}

void TextReplacer::replacePlain(std::string_view bytes, std::size_t limit,
                                FieldResult& into) const {
    // Everything before `copied` in the old bytes is already dealt with. Replacing "ab" with "x"
    // in "abcab" matches at 0 and sets copied to 2, then matches at 3, adds "c" and "x" and sets
    // it to 5, which gives "xcx". The search goes on in the old bytes, never in the inserted text,
    // so replacing "a" with "aa" comes to an end.
    std::size_t copied = 0;
    std::size_t at = nextPlainMatch(bytes, 0);
    if (at == std::string_view::npos)
        return;
    for (; at != std::string_view::npos; at = nextPlainMatch(bytes, copied)) {
        into.bytes.append(bytes.substr(copied, at - copied));
        into.bytes.append(query_.replaceText);
        copied = at + query_.findText.size();
        // Far too long already: no need to build the rest.
        if (into.bytes.size() > limit) {
            into.outcome = EntryReplacement::Outcome::Refused;
            into.refusal = ReplaceRefusal::TextTooLong;
            return;
        }
    }
    // This tail is added after the last length check, so a Replaced result can still be over the
    // limit; replaceFields measures it again.
    into.bytes.append(bytes.substr(copied));
    into.outcome = EntryReplacement::Outcome::Replaced;
}

void TextReplacer::replaceRegex(std::string_view bytes, std::size_t limit,
                                FieldResult& into) const {
    using Outcome = EntryReplacement::Outcome;
    into.subject = talktable::decodeToUtf8(page_, bytes);
    const std::string& subject = into.subject;
    // Every match is replaced, and a group that took no part in the match gives empty text instead
    // of an error. The overflow option makes PCRE2 go on counting when the buffer is full, so that
    // the second attempt can be given the exact room.
    const auto options = PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_EXTENDED |
                         PCRE2_SUBSTITUTE_UNSET_EMPTY | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
    const auto* replacement = reinterpret_cast<PCRE2_SPTR>(expression_->replacement.data());
    std::string& output = into.output;
    // A first guess that a single replacement always fits; a wrong one costs a second pass. The
    // buffer never shrinks, so later entries seldom need to grow it.
    output.resize(std::max(output.size(), subject.size() + expression_->replacement.size() + 16));
    int done = 0;
    PCRE2_SIZE length = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // PCRE2 reads the buffer's size from `length` and writes the result's length back, so it
        // is set anew for each attempt.
        length = output.size();
        done = pcre2_substitute(expression_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                                subject.size(), 0, options, expression_->data, expression_->context,
                                replacement, expression_->replacement.size(),
                                reinterpret_cast<PCRE2_UCHAR*>(output.data()), &length);
        if (done != PCRE2_ERROR_NOMEMORY)
            break;
        // `length` is the room it needs, its terminator counted. A character takes at most
        // four bytes of UTF-8 and one of the code page: past that, it is too long for sure.
        if (length > 4 * limit + 5) {
            into.outcome = Outcome::Refused;
            into.refusal = ReplaceRefusal::TextTooLong;
            return;
        }
        output.resize(length);
    }
    // No match: the outcome stays NoMatch, as replaceField set it.
    if (done == 0)
        return;
    if (done < 0) {
        into.outcome = Outcome::Failed;
        into.error = pcreMessage(done);
        switch (done) {
        case PCRE2_ERROR_BADREPESCAPE:
        case PCRE2_ERROR_BADREPLACEMENT:
        case PCRE2_ERROR_REPMISSINGBRACE:
        case PCRE2_ERROR_BADSUBSTITUTION:
        case PCRE2_ERROR_NOSUBSTRING:
            // Here `length` is the place in the replacement where it went wrong.
            into.error += " in the replacement at character " +
                          std::to_string(characterAt(expression_->replacement, length));
            break;
        default:
            break;
        }
        return;
    }
    // On success `length` leaves out the terminator. The buffer is usually longer and may hold an
    // earlier entry's bytes after it, so only this view is the result.
    const std::string_view result(output.data(), length);
    // What the code page cannot hold, as the entry editor and tlktool judge it.
    if (!talktable::unholdableCharacters(result, page_).empty()) {
        into.outcome = Outcome::Refused;
        into.refusal = ReplaceRefusal::Unholdable;
        return;
    }
    into.outcome = Outcome::Replaced;
    into.bytes = talktable::encodeUtf8Exactly(page_, result).bytes;
}

// Does not check valid() itself: replaceInEntry does so first, and any other caller must too,
// since the regex route uses expression_ unchecked.
void TextReplacer::replaceFields(std::string_view miscName, std::string_view text,
                                 Fields& fields) const {
    using Outcome = EntryReplacement::Outcome;
    fields.outcome = Outcome::NoMatch;
    fields.hiddenAt = std::min(text.find('\0'), text.size());
    const std::string_view shown = text.substr(0, fields.hiddenAt);
    // Counts the zero byte and all that follows it. For "Hi", a zero byte and "xyz", hiddenAt is 2
    // and this is 4, so the new visible text may take up to 65531 bytes.
    const std::size_t hiddenSize = text.size() - fields.hiddenAt;
    FieldResult& name = fields.name;
    FieldResult& body = fields.body;

    replaceField(miscName, MaxReplacedMiscNameBytes, name);
    // Needed when only misc names are searched: replaceField is skipped then, and the body would
    // keep the previous entry's outcome.
    body.outcome = Outcome::NoMatch;
    if (!query_.miscNamesOnly)
        replaceField(shown, MaxReplacedTextBytes, body);
    // The two routes report TextTooLong for whichever field they work on, so a misc name's refusal
    // is renamed here. The size is checked as well, because they can let a result over the limit
    // through.
    if ((name.outcome == Outcome::Replaced && name.bytes.size() > MaxReplacedMiscNameBytes) ||
        (name.outcome == Outcome::Refused && name.refusal == ReplaceRefusal::TextTooLong)) {
        name.outcome = Outcome::Refused;
        name.refusal = ReplaceRefusal::MiscNameTooLong;
    }
    if (body.outcome == Outcome::Replaced &&
        body.bytes.size() + hiddenSize > MaxReplacedTextBytes) {
        body.outcome = Outcome::Refused;
        body.refusal = ReplaceRefusal::TextTooLong;
    }

    // Failures are looked for in both fields before refusals, so a failed text outranks a refused
    // misc name. Within each kind the misc name comes first.
    for (FieldResult* field : {&name, &body}) {
        if (field->outcome == Outcome::Failed) {
            fields.outcome = Outcome::Failed;
            fields.error = field->error;
            return;
        }
    }
    for (FieldResult* field : {&name, &body}) {
        if (field->outcome == Outcome::Refused) {
            fields.outcome = Outcome::Refused;
            fields.refusal = field->refusal;
            return;
        }
    }
    // One replaced field is enough, even if the other had no match. That other field's bytes are
    // then empty, so a caller must look at each field's own outcome before using its bytes.
    if (name.outcome == Outcome::Replaced || body.outcome == Outcome::Replaced)
        fields.outcome = Outcome::Replaced;
    else if (name.outcome == Outcome::Unchanged || body.outcome == Outcome::Unchanged)
        fields.outcome = Outcome::Unchanged;
}

EntryReplacement TextReplacer::replaceInEntry(std::string_view miscName,
                                              std::string_view text) const {
    using Outcome = EntryReplacement::Outcome;
    EntryReplacement entry;
    if (!valid())
        return entry;
    Fields fields;
    replaceFields(miscName, text, fields);
    entry.outcome = fields.outcome;
    entry.refusal = fields.refusal;
    entry.error = std::move(fields.error);
    if (entry.outcome != Outcome::Replaced)
        return entry;
    entry.miscNameChanged = fields.name.outcome == Outcome::Replaced;
    entry.textChanged = fields.body.outcome == Outcome::Replaced;
    entry.miscName = entry.miscNameChanged ? std::move(fields.name.bytes) : std::string(miscName);
    // Puts the zero byte and what followed it back behind the new visible part; without a zero
    // byte this adds nothing.
    entry.text = entry.textChanged
                     ? std::move(fields.body.bytes) + std::string(text.substr(fields.hiddenAt))
                     : std::string(text);
    return entry;
}

std::optional<std::uint32_t> findReplaceEntry(const talktable::EntryTable& table,
                                              const TextReplacer& replacer,
                                              std::optional<std::uint32_t> from) {
    const std::uint32_t count = table.entryCount();
    if (!replacer.valid() || count == 0)
        return std::nullopt;
    // A start that is no longer in the table counts as none, so the search begins at entry 0.
    if (from && *from >= count)
        from.reset();
    // With 3 entries and from = 1 the order is 2, 0, 1: the starting entry comes last, and is
    // found again if it holds the only match.
    std::uint32_t index = from ? (*from + 1) % count : 0;
    for (std::uint32_t looked = 0; looked < count; ++looked) {
        if (replacer.matches(table.miscNameText(index), table.entryTextBytes(index)))
            return index;
        index = index + 1 == count ? 0 : index + 1;
    }
    return std::nullopt;
}

} // namespace parley::editor
