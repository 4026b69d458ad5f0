/*
 * Reads PO text in one pass and hands each message to a callback as soon as it is complete. readPo
 * turns away bytes that are plainly another kind of file; then a Reader takes characters through
 * get(), forms tokens in next() and matches them against the grammar in message(), which stops
 * with the following token already read. A header's charset changes how later bytes are checked.
 * An error is thrown as Stop and becomes the result's error text, so messages before it have
 * already reached the callback.
 */
#include "cli/po_reader.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace parley::tlktool {
namespace {

// What next() finds. The Prev kinds are the same keywords and strings on a line marked #| or #~|,
// kept apart so that the grammar cannot mix old text with current text. Junk is a character that
// begins no token.
enum class Token {
    End,
    Comment,
    Domain,
    Msgid,
    MsgidPlural,
    Msgstr,
    Msgctxt,
    PrevMsgid,
    PrevMsgidPlural,
    PrevMsgctxt,
    String,
    PrevString,
    Number,
    LeftBracket,
    RightBracket,
    Name,
    Junk,
};

// What the bytes outside comments must be, from the header's charset on.
enum class CharacterCheck { None, Ascii, Utf8 };

// The error that ends the reading.
struct Stop {
    std::size_t line;
    std::string what;
};

bool isKeywordStart(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}

bool isKeywordPart(unsigned char c) {
    return isKeywordStart(c) || (c >= '0' && c <= '9');
}

bool isHexDigit(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(unsigned char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

// The length of the UTF-8 character at `p` (strict: no overlong forms, surrogates or values
// past U+10FFFF), or 0 when it is not one.
std::size_t utf8Length(const unsigned char* p, const unsigned char* end) {
    const unsigned char c = p[0];
    std::size_t length = 0;
    // The range of the second byte, narrowed after four first bytes: below 0xA0 after 0xE0 and
    // below 0x90 after 0xF0 would be overlong, above 0x9F after 0xED a surrogate, above 0x8F after
    // 0xF4 past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 could only begin overlong forms, so two-byte characters start at 0xC2.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // Must come before p[1] is read, or a character cut off by the end would be read past it.
    if (static_cast<std::size_t>(end - p) < length)
        return 0;
    if (p[1] < low || p[1] > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    return length;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII letters only, so the result does not depend on the locale.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The charsets gettext knows by a portable name; any other name leaves the check as it was.
std::optional<CharacterCheck> checkForCharset(std::string_view name) {
    for (const char* ascii : {"ASCII", "ANSI_X3.4-1968", "US-ASCII"})
        if (equalsIgnoringCase(name, ascii))
            return CharacterCheck::Ascii;
    if (equalsIgnoringCase(name, "UTF-8"))
        return CharacterCheck::Utf8;
    // Known names whose bytes are not checked. Their None switches off a check that an earlier
    // header asked for, while an unknown name leaves it on.
    static const char* const Others[] = {
        "ISO-8859-1", "ISO-8859-2", "ISO-8859-3", "ISO-8859-4",  "ISO-8859-5",  "ISO-8859-6",
        "ISO-8859-7", "ISO-8859-8", "ISO-8859-9", "ISO-8859-13", "ISO-8859-14", "ISO-8859-15",
        "KOI8-R",     "KOI8-U",     "KOI8-T",     "CP850",       "CP866",       "CP874",
        "CP932",      "CP949",      "CP950",      "CP1250",      "CP1251",      "CP1252",
        "CP1253",     "CP1254",     "CP1255",     "CP1256",      "CP1257",      "GB2312",
        "EUC-JP",     "EUC-KR",     "EUC-TW",     "BIG5",        "BIG5-HKSCS",  "GBK",
        "GB18030",    "SHIFT_JIS",  "JOHAB",      "TIS-620",     "VISCII",      "GEORGIAN-PS"};
    for (const char* other : Others)
        if (equalsIgnoringCase(name, other))
            return CharacterCheck::None;
    return std::nullopt;
}

// The bytes that end a plain run inside a string: quote, backslash, line feed, and (where the
// header's charset asks for a check) every byte of a non-ASCII character.
struct RunStops {
    bool unchecked[256] = {};
    bool checked[256] = {};
    // Filled at compile time, so the scan in lexString costs one table lookup per byte.
    constexpr RunStops() {
        for (const char stop : {'"', '\\', '\n'}) {
            unchecked[static_cast<unsigned char>(stop)] = true;
            checked[static_cast<unsigned char>(stop)] = true;
        }
        for (int byte = 0x80; byte < 0x100; ++byte)
            checked[byte] = true;
    }
};
constexpr RunStops Stops;

// The (domain, msgctxt, msgid) keys seen so far, for gettext's duplicate check: their bytes in
// one arena, found through an open-addressing table of hashes.
class KeySet {
public:
    // False when the key was there already.
    bool insert(std::string_view key) {
        // Keeps the table at most half full, so the probing below is sure to meet an empty slot
        // and end. The first call finds 2 > 0 and creates the table; with 512 keys in 1024 slots,
        // the next call finds 1026 > 1024 and doubles it.
        if ((count_ + 1) * 2 > slots_.size())
            grow();
        const std::size_t hash = std::hash<std::string_view>{}(key);
        // The mask works as a remainder because the size is a power of two. After a collision the
        // search moves on slot by slot and wraps round at the end.
        for (std::size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            Slot& slot = slots_[i];
            if (slot.length == Empty) {
                // The offset is taken before the key is appended, so it is where the key will
                // start. An offset stays right when the arena moves as it grows; a pointer would
                // not.
                slot = {hash, arena_.size(), key.size()};
                arena_ += key;
                ++count_;
                return true;
            }
            // Equal hashes do not prove equal keys, so the bytes decide; comparing hashes first
            // spares most of that work.
            if (slot.hash == hash &&
                std::string_view(arena_).substr(slot.offset, slot.length) == key)
                return false;
        }
    }

private:
    // No key can be this long, so it marks a free slot and leaves length 0 usable for a real key.
    static constexpr std::size_t Empty = static_cast<std::size_t>(-1);
    struct Slot {
        std::size_t hash = 0;
        std::size_t offset = 0;
        std::size_t length = Empty;
    };

    // Starts at 1024 slots and doubles, which keeps the size a power of two as the masks need.
    void grow() {
        std::vector<Slot> old(slots_.empty() ? 1024 : slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.length == Empty)
                continue;
            // The stored hash gives the new place without reading the key again. The keys are
            // known to differ, so only a free slot is looked for.
            std::size_t i = slot.hash & (slots_.size() - 1);
            while (slots_[i].length != Empty)
                i = (i + 1) & (slots_.size() - 1);
            slots_[i] = slot;
        }
    }

    std::vector<Slot> slots_;
    std::string arena_;
    std::size_t count_ = 0;
};

class Reader {
public:
    // Keeps pointers into the text and a reference to the callback, so both must outlive the
    // reader.
    Reader(std::string_view text, const std::function<void(const PoMessage&)>& onMessage)
        : p_(reinterpret_cast<const unsigned char*>(text.data())), end_(p_ + text.size()),
          onMessage_(onMessage) {}

    // Runs until the end token and returns the number of messages delivered. Each turn must leave
    // an unhandled token in token_: domain() and message() read one ahead themselves, while
    // comment() does not and needs the next() after it.
    std::size_t read() {
        next();
        for (;;) {
            switch (token_) {
            case Token::End:
                return count_;
            case Token::Comment:
                comment();
                next();
                break;
            case Token::Domain:
                domain();
                break;
            case Token::Msgid:
            case Token::Msgctxt:
            case Token::PrevMsgid:
            case Token::PrevMsgctxt:
                message();
                break;
            default:
                syntaxError();
            }
        }
    }

private:
    // --- characters -------------------------------------------------------------------------

    // Skips the backslash-newline pairs that join lines anywhere in the file.
    void skipJoins() {
        while (p_ + 1 < end_ && p_[0] == '\\' && p_[1] == '\n') {
            p_ += 2;
            ++line_;
        }
    }

    // The next character's first byte, -1 at the end; `check` says whether it is looked at as
    // the header's charset asks. The position moves past the whole character.
    int get(bool check) {
        // Joins go first, since the end of the text may lie right behind one.
        skipJoins();
        if (p_ == end_) {
            endSeen_ = true;
            return -1;
        }
        const unsigned char c = *p_;
        // The one position unget() can return to, so only a single character can be given back. It
        // lies after any skipped joins, whose lines are therefore not counted twice.
        last_ = p_;
        // gettext looks past a backslash for a line feed, and meets the end there.
        if (c == '\\' && p_ + 1 == end_)
            endSeen_ = true;
        if (c == '\n') {
            ++p_;
            ++line_;
            return c;
        }
        // Unchecked bytes are handed out one at a time, so a multibyte character then takes
        // several calls.
        if (c < 0x80 || !check || check_ == CharacterCheck::None) {
            ++p_;
            return c;
        }
        if (check_ == CharacterCheck::Ascii)
            throw Stop{line_, "invalid multibyte sequence"};
        const std::size_t length = utf8Length(p_, end_);
        if (length == 0)
            throw Stop{line_, "invalid multibyte sequence"};
        p_ += length;
        return 0x80; // any byte that no rule below takes for ASCII
    }

    // Back to before the character get() just read. Once the end has been met, gettext's
    // reader drops a character given back, and so does this one.
    void unget(int c) {
        if (c < 0 || endSeen_)
            return;
        // get() counted this line feed and will count it again when it is read anew.
        if (c == '\n')
            --line_;
        p_ = last_;
    }

    // --- tokens -----------------------------------------------------------------------------

    void next() {
        for (;;) {
            // Taken anew before each character, so line feeds skipped ahead of the token are
            // counted and those read after its start are not.
            tokenLine_ = line_;
            const int c = get(true);
            switch (c) {
            case -1:
                token_ = Token::End;
                return;
            // The marks #~ and #| hold for one line, so the line feed takes both back.
            case '\n':
                obsolete_ = false;
                previous_ = false;
                continue;
            case ' ':
            case '\t':
            case '\r':
            case '\f':
            case '\v':
                continue;
            case '#': {
                // "#~", "#|" and "#~|" give no token of their own: they set flags for the rest of
                // the line, and the loop goes on to the token behind them. Anything else after '#'
                // starts a comment.
                const int after = get(true);
                if (after == '~') {
                    obsolete_ = true;
                    const int bar = get(true);
                    if (bar == '|')
                        previous_ = true;
                    else
                        unget(bar);
                    continue;
                }
                if (after == '|') {
                    previous_ = true;
                    continue;
                }
                // The character after '#' has been read already and is passed on, because
                // comment() tells the kind of comment by it.
                lexComment(after);
                return;
            }
            case '"':
                lexString();
                token_ = previous_ ? Token::PrevString : Token::String;
                tokenObsolete_ = obsolete_;
                return;
            case '[':
            case ']':
                token_ = c == '[' ? Token::LeftBracket : Token::RightBracket;
                tokenObsolete_ = obsolete_;
                return;
            default:
                break;
            }
            tokenObsolete_ = obsolete_;
            if (c >= '0' && c <= '9') {
                lexNumber(c);
                return;
            }
            // A checked multibyte character arrives as 0x80 and an unchecked one as its raw first
            // byte; neither can start a keyword, so both end up as Junk.
            if (c < 0x80 && isKeywordStart(static_cast<unsigned char>(c))) {
                lexKeyword(c);
                return;
            }
            token_ = Token::Junk;
            // Points at the byte itself, so that syntaxError() can tell a control byte from other
            // characters.
            junk_ = last_;
            return;
        }
    }

    void lexComment(int first) {
        text_.clear();
        // The bytes from last_ to p_ leave out a join skipped before them, so a continued comment
        // comes out as one line. Characters after the first are read without the charset check;
        // the closing line feed is consumed but not stored.
        for (int c = first; c != -1 && c != '\n'; c = get(false))
            text_.append(reinterpret_cast<const char*>(last_),
                         static_cast<std::size_t>(p_ - last_));
        token_ = Token::Comment;
        obsolete_ = false;
    }

    void lexString() {
        text_.clear();
        for (;;) {
            // The plain run up to the next quote, backslash or line break in one piece.
            const bool* stops = check_ == CharacterCheck::None ? Stops.unchecked : Stops.checked;
            // A line join starts with a backslash too, so the run stops there and get() skips the
            // join.
            const unsigned char* run = p_;
            while (run < end_ && !stops[*run])
                ++run;
            text_.append(reinterpret_cast<const char*>(p_), static_cast<std::size_t>(run - p_));
            p_ = run;
            const int c = get(true);
            if (c == -1)
                throw Stop{line_, "end-of-file within string"};
            // Only a line feed without a backslash before it arrives here; inside a string one has
            // to be written as \n.
            if (c == '\n')
                throw Stop{line_, "end-of-line within string"};
            if (c == '"')
                break;
            if (c == '\\') {
                text_.push_back(escape());
                continue;
            }
            // What is left is a checked multibyte character or an ordinary one behind a line join.
            // It is copied from the text because get() returns just 0x80 for the former.
            text_.append(reinterpret_cast<const char*>(last_),
                         static_cast<std::size_t>(p_ - last_));
        }
        // gettext joins msgctxt and msgid with this byte in a compiled catalog (and looks for
        // it up to a zero byte only).
        if (const std::size_t eot = text_.find('\x04');
            eot != std::string::npos && eot < text_.find('\0'))
            throw Stop{line_, "context separator <EOT> within string"};
    }

    // Reads what follows a backslash and returns the one byte it stands for. An escape it does not
    // know, \x without a hex digit and the end of the text all reach the throw at the bottom.
    char escape() {
        const int c = get(true);
        switch (c) {
        case 'n':
            return '\n';
        case 't':
            return '\t';
        case 'b':
            return '\b';
        case 'r':
            return '\r';
        case 'f':
            return '\f';
        case 'v':
            return '\v';
        case 'a':
            return '\a';
        case '\\':
        case '"':
            return static_cast<char>(c);
        case 'x': {
            int digit = get(true);
            if (digit >= 0 && digit < 0x80 && isHexDigit(static_cast<unsigned char>(digit))) {
                // As many digits as follow; the byte is the value's low eight bits.
                unsigned value = 0;
                // For \x141 the value runs 1, 20, 321, and 321 & 0xFF is 65, 'A'. Overflow on a
                // longer run of digits does no harm, since unsigned arithmetic wraps and the low
                // eight bits stay right.
                do {
                    value = value * 16 +
                            static_cast<unsigned>(hexValue(static_cast<unsigned char>(digit)));
                    digit = get(true);
                } while (digit >= 0 && digit < 0x80 &&
                         isHexDigit(static_cast<unsigned char>(digit)));
                unget(digit);
                return static_cast<char>(value & 0xFF);
            }
            break;
        }
        default:
            // Takes at most three octal digits: \101 runs 1, 8, 65 and gives 'A', and a further
            // digit is ordinary text. \777 is 511 and is cut to 255.
            if (c >= '0' && c <= '7') {
                unsigned value = static_cast<unsigned>(c - '0');
                for (int digits = 1; digits < 3; ++digits) {
                    const int more = get(true);
                    if (more < '0' || more > '7') {
                        unget(more);
                        break;
                    }
                    value = value * 8 + static_cast<unsigned>(more - '0');
                }
                return static_cast<char>(value & 0xFF);
            }
            break;
        }
        throw Stop{line_, "invalid control sequence"};
    }

    void lexNumber(int first) {
        number_ = static_cast<unsigned long>(first - '0');
        bool huge = false;
        for (;;) {
            const int c = get(true);
            if (c < '0' || c > '9') {
                unget(c);
                break;
            }
            // Tested before multiplying, so number_ cannot wrap; the 9 leaves room for whichever
            // digit comes.
            if (number_ > (static_cast<unsigned long>(-1) - 9) / 10)
                huge = true;
            else
                number_ = number_ * 10 + static_cast<unsigned long>(c - '0');
        }
        // A number too large to hold becomes the largest value instead of a wrapped one that might
        // match a plural index by chance.
        if (huge)
            number_ = static_cast<unsigned long>(-1);
        token_ = Token::Number;
    }

    void lexKeyword(int first) {
        keyword_.assign(1, static_cast<char>(first));
        for (;;) {
            // The plain run in one piece; a line join inside a keyword goes the slow way.
            const unsigned char* run = p_;
            while (run < end_ && *run < 0x80 && isKeywordPart(*run))
                ++run;
            keyword_.append(reinterpret_cast<const char*>(p_), static_cast<std::size_t>(run - p_));
            p_ = run;
            const int c = get(true);
            // The character that ends the keyword is given back, since it may be the quote or
            // bracket of the next token.
            if (c < 0 || c >= 0x80 || !isKeywordPart(static_cast<unsigned char>(c))) {
                unget(c);
                break;
            }
            keyword_.push_back(static_cast<char>(c));
        }
        // On a line marked as previous only the three msg keywords for the original side are
        // known; msgstr and domain are errors there.
        if (!previous_) {
            if (keyword_ == "domain")
                token_ = Token::Domain;
            else if (keyword_ == "msgid")
                token_ = Token::Msgid;
            else if (keyword_ == "msgid_plural")
                token_ = Token::MsgidPlural;
            else if (keyword_ == "msgstr")
                token_ = Token::Msgstr;
            else if (keyword_ == "msgctxt")
                token_ = Token::Msgctxt;
            else
                throw Stop{line_, "keyword \"" + keyword_ + "\" unknown"};
        } else {
            if (keyword_ == "msgid")
                token_ = Token::PrevMsgid;
            else if (keyword_ == "msgid_plural")
                token_ = Token::PrevMsgidPlural;
            else if (keyword_ == "msgctxt")
                token_ = Token::PrevMsgctxt;
            else
                throw Stop{line_, "keyword \"" + keyword_ + "\" unknown"};
        }
    }

    // --- grammar ----------------------------------------------------------------------------

    [[noreturn]] void syntaxError() {
        // A control byte outside strings suggests the input is not text, so the message names it.
        // junk_ is looked at only for a Junk token, because it may be null or stale for others.
        if (token_ == Token::Junk && junk_ < end_ && (*junk_ < 0x20 || *junk_ == 0x7F))
            throw Stop{tokenLine_, "syntax error (a control byte 0x" + hex(*junk_) +
                                       " outside any string: is it a PO file at all?)"};
        throw Stop{tokenLine_, "syntax error"};
    }

    static std::string hex(unsigned char byte) {
        const char digits[] = "0123456789ABCDEF";
        // 0x1B gives "1B": 0x1B >> 4 is 1 and 0x1B & 0xF is 11, the digit B.
        return {digits[byte >> 4], digits[byte & 0xF]};
    }

    // Every token of a message is obsolete (#~) or none is.
    void sameObsolete() {
        if (tokenObsolete_ != messageObsolete_)
            throw Stop{tokenLine_, "inconsistent use of #~"};
    }

    void expect(Token kind) {
        if (token_ != kind)
            syntaxError();
        sameObsolete();
    }

    // One or more strings of `kind`, joined into `into`.
    void strings(Token kind, std::string& into) {
        expect(kind);
        // The old content of `into` lands in text_, where it does no harm: the lexer clears text_
        // before filling it for a comment or string. Both buffers keep their memory for later use.
        into.swap(text_); // the first string as it is, the others appended
        next();
        while (token_ == kind) {
            sameObsolete();
            into += text_;
            next();
        }
    }

    void comment() {
        // A comment ends at a zero byte, as gettext's C strings do.
        const std::string_view s = std::string_view(text_).substr(0, text_.find('\0'));
        if (!s.empty() && s[0] == '.') {
            // One blank after the dot is dropped, so "#. name" and "#.name" both yield "name".
            // Several such lines pile up in extracted_, each ended by a line feed.
            const std::size_t from = s.size() > 1 && s[1] == ' ' ? 2 : 1;
            extracted_.append(s.substr(from));
            extracted_ += '\n';
        } else if (!s.empty() && (s[0] == ',' || s[0] == '!')) {
            // Flags, separated by commas and white space; only "fuzzy" matters here. As in
            // gettext, the last such line before a message decides.
            auto separates = [](char c) {
                return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
            };
            // Reset first, so a later flag line without the word takes an earlier "fuzzy" back.
            fuzzy_ = false;
            std::size_t at = 1;
            while (at < s.size()) {
                while (at < s.size() && separates(s[at]))
                    ++at;
                const std::size_t start = at;
                while (at < s.size() && !separates(s[at]))
                    ++at;
                // Whole words are compared: in ", c-format, fuzzy" the words are "c-format" and
                // "fuzzy", and "no-fuzzy" would not count.
                if (s.substr(start, at - start) == "fuzzy")
                    fuzzy_ = true;
            }
        }
    }

    // gettext does not compare a domain line's #~ marks.
    void domain() {
        next();
        if (token_ != Token::String)
            syntaxError();
        domain_ = text_.substr(0, text_.find('\0')); // a name, as gettext keeps it
        // gettext forgets the comments read so far at a domain directive.
        extracted_.clear();
        fuzzy_ = false;
        next();
    }

    void message() {
        // The first token settles the mark for the message, and sameObsolete() holds the later
        // ones to it.
        messageObsolete_ = tokenObsolete_;
        // The previous msgctxt, msgid and msgid_plural are read for their form only; scratch_
        // takes the strings and nobody looks at them. A previous msgctxt must be followed by a
        // previous msgid.
        if (token_ == Token::PrevMsgctxt || token_ == Token::PrevMsgid) {
            if (token_ == Token::PrevMsgctxt) {
                next();
                strings(Token::PrevString, scratch_);
                expect(Token::PrevMsgid);
            }
            next();
            strings(Token::PrevString, scratch_);
            if (token_ == Token::PrevMsgidPlural) {
                sameObsolete();
                next();
                strings(Token::PrevString, scratch_);
            }
        }
        // One object serves all messages to save allocations, so every field has to be set or
        // cleared on the way down, or a value from the message before would show through.
        PoMessage& m = message_;
        m.hasContext = token_ == Token::Msgctxt;
        if (m.hasContext) {
            sameObsolete();
            next();
            strings(Token::String, m.context);
            expect(Token::Msgid);
        } else {
            expect(Token::Msgid);
            m.context.clear();
        }
        // The line of the msgid keyword, also when a msgctxt stands above it. Errors about missing
        // sections and duplicates name this line.
        m.line = tokenLine_;
        next();
        strings(Token::String, m.msgid);
        std::size_t forms = 0;
        m.hasPlural = token_ == Token::MsgidPlural;
        m.msgidPlural.clear();
        if (token_ == Token::Msgstr) {
            sameObsolete();
            m.msgstrLine = tokenLine_;
            next();
            // An index such as msgstr[0] is only allowed after a msgid_plural.
            if (token_ == Token::LeftBracket)
                throw Stop{m.line, "missing 'msgid_plural' section"};
            strings(Token::String, form(forms++));
        } else if (m.hasPlural) {
            sameObsolete();
            next();
            strings(Token::String, m.msgidPlural);
            if (token_ != Token::Msgstr)
                throw Stop{m.line, "missing 'msgstr[]' section"};
            m.msgstrLine = tokenLine_;
            while (token_ == Token::Msgstr) {
                sameObsolete();
                // Kept for the error below, because tokenLine_ moves on while the brackets are
                // read.
                const std::size_t at = tokenLine_;
                next();
                expect(Token::LeftBracket);
                next();
                expect(Token::Number);
                const unsigned long index = number_;
                next();
                expect(Token::RightBracket);
                next();
                // Indexes must run 0, 1, 2 and so on without gaps or repeats. `forms` counts those
                // already read, so after msgstr[0] only 1 fits.
                if (index != forms)
                    throw Stop{at, forms == 0 ? "first plural form has nonzero index"
                                              : "plural form has wrong index"};
                strings(Token::String, form(forms++));
            }
        } else {
            throw Stop{m.line, "missing 'msgstr' section"};
        }
        // form() only lengthens the vector, so strings left by a message with more forms are cut
        // off here.
        m.msgstr.resize(forms);
        m.obsolete = messageObsolete_;
        m.fuzzy = fuzzy_;
        // Hands the collected comments over and then clears what the swap brought back from the
        // last message. A comment that follows this message has been lexed by now but not handled,
        // so it counts for the next one.
        m.extractedComments.swap(extracted_);
        extracted_.clear();
        fuzzy_ = false;
        m.domain = domain_;
        deliver(m);
    }

    // The string of plural form `index`, reusing what the last message left.
    std::string& form(std::size_t index) {
        // Growing may move the strings, so a reference returned earlier must not be used after
        // another call.
        if (message_.msgstr.size() <= index)
            message_.msgstr.resize(index + 1);
        return message_.msgstr[index];
    }

    void deliver(const PoMessage& m) {
        // A header (no msgctxt, empty msgid, not obsolete) names the charset of what follows.
        if (!m.hasContext && m.msgid.empty() && !m.obsolete)
            takeCharset(m.msgstr[0]);
        // The key leaves out msgid_plural and the obsolete mark: a message that differs from
        // another only in these is still a duplicate.
        key_.clear();
        appendKeyPart(domain_);
        // Tells a missing msgctxt from an empty one. The domain and context carry their lengths,
        // so context "ab" with msgid "c" cannot give the same key as "a" with "bc"; msgid comes
        // last and needs none.
        key_ += m.hasContext ? '\1' : '\0';
        appendKeyPart(m.context);
        key_ += m.msgid;
        // Comes before the callback, so the second of two equal messages is never delivered.
        if (!seen_.insert(key_))
            throw Stop{m.line, "duplicate message definition"};
        ++count_;
        onMessage_(m);
    }

    void appendKeyPart(std::string_view part) {
        const std::size_t size = part.size();
        // The raw bytes of the size will do, since keys stay in memory and are compared only with
        // each other.
        key_.append(reinterpret_cast<const char*>(&size), sizeof size);
        key_ += part;
    }

    // Changes check_ for the characters read from now on. The token after the header has been read
    // already, under the check that held before.
    void takeCharset(std::string_view header) {
        header = header.substr(0, header.find('\0'));
        const std::size_t at = header.find("charset=");
        if (at == std::string_view::npos)
            return;
        std::string_view name = header.substr(at + 8);
        // In "charset=UTF-8\nX-Field: a" the name ends at the line feed. With no blank or line
        // feed behind it, the rest of the header is the name.
        name = name.substr(0, name.find_first_of(" \t\n"));
        if (const std::optional<CharacterCheck> check = checkForCharset(name))
            check_ = *check;
    }

    const unsigned char* p_;
    const unsigned char* end_;
    // The start of the character get() read last, which is also the start of its bytes for
    // copying.
    const unsigned char* last_ = nullptr;
    const unsigned char* junk_ = nullptr;
    const std::function<void(const PoMessage&)>& onMessage_;
    std::size_t line_ = 1;
    std::size_t tokenLine_ = 1;
    // Once set it stays set, and from then on unget() does nothing.
    bool endSeen_ = false;
    CharacterCheck check_ = CharacterCheck::None;
    // This flag and previous_ belong to the line being read, tokenObsolete_ to the current token,
    // and messageObsolete_ to the message being put together.
    bool obsolete_ = false;
    bool previous_ = false;
    Token token_ = Token::End;
    bool tokenObsolete_ = false;
    bool messageObsolete_ = false;
    // The text of the last comment or string token; both kinds share it, so it has to be used
    // before next() is called.
    std::string text_;
    std::string keyword_;
    std::string scratch_;
    unsigned long number_ = 0;
    std::string extracted_;
    bool fuzzy_ = false;
    // The name gettext uses until a domain line gives another.
    std::string domain_ = "messages";
    PoMessage message_;
    std::string key_;
    KeySet seen_;
    std::size_t count_ = 0;
};

// What the bytes at the start say the file is, when it is plainly no UTF-8 text.
std::string notUtf8Text(std::string_view text) {
    // A text shorter than the prefix gives a shorter substr, which compares unequal, so nothing is
    // read past the end.
    auto starts = [&](std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; };
    using namespace std::string_view_literals;
    // UTF-32 has to be tried before UTF-16, because its little-endian mark FF FE 00 00 begins with
    // the UTF-16 mark FF FE.
    if (starts("\xFF\xFE\0\0"sv) || starts("\0\0\xFE\xFF"sv))
        return "the file is in UTF-32; convert it to UTF-8 first (iconv -f UTF-32 -t UTF-8)";
    if (starts("\xFF\xFE"sv) || starts("\xFE\xFF"sv))
        return "the file is in UTF-16; convert it to UTF-8 first (iconv -f UTF-16 -t UTF-8)";
    if (text.size() >= 4) {
        // Without a mark, the zero bytes around ASCII characters give the encoding away: "# " is
        // 23 00 20 00 in little-endian UTF-16, while "#" alone is 23 00 00 00 in UTF-32.
        const bool z0 = text[0] == '\0', z1 = text[1] == '\0', z2 = text[2] == '\0',
                   z3 = text[3] == '\0';
        if ((!z0 && z1 && z2 && z3) || (z0 && z1 && z2 && !z3))
            return "the file is in UTF-32; convert it to UTF-8 first (iconv -f UTF-32 -t UTF-8)";
        if ((!z0 && z1 && !z2 && z3) || (z0 && !z1 && z2 && !z3))
            return "the file is in UTF-16; convert it to UTF-8 first (iconv -f UTF-16 -t UTF-8)";
    }
    // The number that opens an MO catalog, in either byte order.
    if (starts("\xDE\x12\x04\x95"sv) || starts("\x95\x04\x12\xDE"sv))
        return "the file is a compiled MO catalog, not a PO file (msgunfmt turns it back)";
    return {};
}

} // namespace

PoReadResult readPo(std::string_view text, const std::function<void(const PoMessage&)>& onMessage) {
    PoReadResult result;
    if (std::string what = notUtf8Text(text); !what.empty()) {
        result.ok = false;
        result.error = std::move(what);
        return result;
    }
    // A UTF-8 byte order mark is no PO syntax; left in place, it would be met as Junk before the
    // first keyword.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    Reader reader(text, onMessage);
    try {
        // Assigned only when the whole text was read, so after an error it is not the count of
        // messages delivered.
        result.messages = reader.read();
    } catch (const Stop& stop) {
        // Only Stop is caught here; an exception thrown by the callback passes through to the
        // caller.
        result.ok = false;
        result.error = "line " + std::to_string(stop.line) + ": " + stop.what;
        // Zero bytes near the start, as git tells a binary file: say what the file likely is.
        if (text.substr(0, 8000).find('\0') != std::string_view::npos)
            result.error += " (the file holds zero bytes: a binary file, not a PO file?)";
    }
    return result;
}

} // namespace parley::tlktool
