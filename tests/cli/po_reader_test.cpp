// tlktool's own PO reader against libgettextpo's: the same messages and the same refusals, on
// the fuzz corpus, on the PO files Debian's gettext packages ship, on a table of hostile
// cases and on mutations of all of them.
#include "fuzz/po_gettext_reading.h"
#include "tests/talktable/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace parley::fuzz {
namespace {

// The tests feed the same PO text to tlktool's reader and to gettext's and expect no difference,
// whether the text is accepted or refused. Inputs come from the table of cases below, from PO
// files on disk and from random edits of the cases and the corpus. Because two readers that refuse
// everything would agree too, the case table and the Debian files are also checked for enough
// accepted inputs. This header declares UTF-8 and goes before most cases, so that the bytes after
// it are held to that charset.
const std::string Header = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";

// Inputs that exercise one rule of the grammar, the escapes or the charset check each.
std::vector<std::string> hostileCases() {
    using namespace std::string_literals;
    // Each string is one whole file, and many stop in the middle of a token on purpose. Cases
    // without the shared header test what happens before a charset is known or under another one.
    // A case with a raw zero byte needs the s suffix, as in "\0"s, or the zero would be lost and
    // the case would be the header alone. A new case must leave the counts of accepted and refused
    // inputs above the limits in the test below.
    return {
        "",
        "msgid \"a\"\nmsgstr \"b\"\n",
        Header + "msgctxt \"0\"\nmsgid \"a\"\nmsgstr \"b\"\n",
        Header + "msgid \"a\"\nmsgstr \"b\"\nmsgid \"a\"\nmsgstr \"c\"\n", // duplicate
        Header + "msgctxt \"x\"\nmsgid \"a\"\nmsgstr \"b\"\nmsgid \"a\"\nmsgstr \"c\"\n", // not one
        Header + "msgid \"a\" \"b\"\n\"c\"\nmsgstr \"\"\n",
        Header + "msgid \"a\"\n",                      // no msgstr
        Header + "msgid \"a\"\nmsgid_plural \"as\"\n", // no msgstr[]
        Header + "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"x\"\nmsgstr[1] \"y\"\n",
        Header + "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[1] \"x\"\n", // index
        Header + "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"x\"\nmsgstr[2] \"y\"\n",
        Header + "msgid \"a\"\nmsgstr[0] \"x\"\n", // no plural
        Header + "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr \"x\"\n",
        Header + "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr [ 0 ] \"x\"\n",
        Header + "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[00] \"x\"\n",
        Header + "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[99999999999999999999999] \"x\"\n",
        Header + "#~ msgid \"old\"\n#~ msgstr \"alt\"\n",
        Header + "#~ msgid \"old\"\nmsgstr \"alt\"\n", // mixed #~
        Header + "#~ msgid \"old\"\n#~ msgstr \"alt\" \"more\"\n#~ \"more\"\n",
        Header + "#| msgid \"was\"\nmsgid \"a\"\nmsgstr \"b\"\n",
        Header + "#| msgctxt \"c\"\n#| msgid \"was\"\n#| msgid_plural \"p\"\nmsgid \"a\"\nmsgstr "
                 "\"b\"\n",
        Header + "#| msgid \"was\"\n\"more\"\nmsgid \"a\"\nmsgstr \"b\"\n",
        Header + "#| msgid \"was\"\n#| \"more\"\nmsgid \"a\"\nmsgstr \"b\"\n",
        Header + "#| msgstr \"was\"\nmsgid \"a\"\nmsgstr \"b\"\n",
        Header + "#~| msgid \"was\"\n#~ msgid \"a\"\n#~ msgstr \"b\"\n",
        Header + "#| msgid \"was\" # c\n\"x\"\nmsgid \"a\"\nmsgstr \"b\"\n",
        Header +
            "#. one\n#.two\n#.  three\n#: f.c:1\n# plain\n#, fuzzy\nmsgid \"a\"\nmsgstr \"b\"\n",
        Header + "#,fuzzy,c-format\nmsgid \"a\"\nmsgstr \"b\"\n",
        Header + "#, c-format fuzzy\nmsgid \"a\"\nmsgstr \"b\"\n",
        Header + "#, fuzzy\r\nmsgid \"a\"\nmsgstr \"b\"\n",
        Header + "#, fuzzyx\nmsgid \"a\"\nmsgstr \"b\"\n",
        Header + "#, Fuzzy\nmsgid \"a\"\nmsgstr \"b\"\n",
        Header + "#! fuzzy\nmsgid \"a\"\nmsgstr \"b\"\n",
        Header + "#. x\r\n#.\n#. \nmsgid \"a\"\nmsgstr \"b\"\n#. dropped at the end\n",
        Header + "#. before a domain\ndomain \"other\"\nmsgid \"a\"\nmsgstr \"b\"\n",
        Header + "domain \"other\"\nmsgid \"\"\nmsgstr \"\"\nmsgid \"a\"\nmsgstr \"b\"\n"
                 "domain \"messages\"\nmsgid \"a\"\nmsgstr \"c\"\n",
        Header + "domain \"x\" \"y\"\n",
        Header + "domain #~ \"x\"\n",
        Header + "#, fuzzy\n#, c-format\nmsgid \"a\"\nmsgstr \"b\"\n", // the last #, line counts
        Header + "domain\n",
        Header + "msgid \"a\" #c\nmsgstr \"b\"\n",
        Header + "msgid \"a\"\nmsgstr \"b\" # after\n",
        Header + "msgid \"\\n\\t\\b\\r\\f\\v\\a\\\\\\\"\\101\\60\\0609\\x41\\x4a4aZ\\777\"\nmsgstr "
                 "\"\"\n",
        Header + "msgid \"\\q\"\nmsgstr \"\"\n",
        Header + "msgid \"\\x\"\nmsgstr \"\"\n",
        Header + "msgid \"\\u0041\"\nmsgstr \"\"\n",
        Header + "msgid \"a\\\nb\"\nmsgstr \"\"\n",
        Header + "msg\\\nid \"a\"\nmsgstr \"\"\n",
        Header + "msgid \"a\\\\\\\nn\"\nmsgstr \"\"\n",
        Header + "#. co\\\nmment\nmsgid \"a\"\nmsgstr \"\"\n",
        Header + "#\\\n~ msgid \"a\"\n#~ msgstr \"\"\n",
        Header + "msgid \"a\\\r\nb\"\nmsgstr \"\"\n",
        Header + "msgid \"a\x04z\"\nmsgstr \"\"\n",
        Header + "msgid \"a\\004z\"\nmsgstr \"\"\n",
        Header + "msgid \"a\nmsgstr \"\"\n",
        Header + "msgid \"a",
        Header + "msgid \"a\"\nmsgstr \"",
        Header + "msgid \"a\\",
        Header + "msgid a\nmsgstr \"\"\n",
        Header + "msgid \"a\" msgstr \"b\" msgid \"c\" msgstr \"d\"",
        Header + "msgid\t\"a\"\r\nmsgstr\f\"b\"\v\r\n",
        Header + "message \"a\"\n",
        Header + "msgid \"a\"\nmsgstr \"b\"\n[\n",
        Header + "msgid \"a\"\nmsgstr \"b\"\n42\n",
        Header + "msgid \"a\"\nmsgstr \"b\"\n$x\n",
        Header + "msgid \"a\"\nmsgstr \"b\"\n\"stray\"\n",
        Header + "msgid \"caf\xC3\xA9\"\nmsgstr \"\xE2\x82\xAC\xF0\x9F\x98\x80\"\n",
        Header + "msgid \"a\"\nmsgstr \"\xFF\"\n",
        Header + "msgid \"a\"\nmsgstr \"\xC3\"\n",
        Header + "msgid \"a\"\nmsgstr \"\xC0\x80\"\n",
        Header + "msgid \"a\"\nmsgstr \"\xE0\x80\x80\"\n",
        Header + "msgid \"a\"\nmsgstr \"\xED\xA0\x80\"\n",
        Header + "msgid \"a\"\nmsgstr \"\xF4\x90\x80\x80\"\n",
        Header + "msgid \"a\"\nmsgstr \"\xF8\x88\x80\x80\x80\"\n",
        Header + "msgid \"a\"\nmsgstr \"\xE2\x82\"\n",
        Header + "msgid \"a\"\nmsgstr \"\xE2\x82",
        Header + "#. \xFF in a comment\nmsgid \"a\"\nmsgstr \"\"\n",
        Header + "#\xFF comment\nmsgid \"a\"\nmsgstr \"\"\n",
        Header + "\xC3\xA9\n",
        Header + "\xFF\n",
        "msgid \"\xFF\"\nmsgstr \"\"\n" + Header, // checked only from the header on
        "msgid \"\"\nmsgstr \"charset=ASCII\\n\"\n\nmsgid \"\xC3\xA9\"\nmsgstr \"\"\n",
        "msgid \"\"\nmsgstr \"charset=us-ascii\\n\"\n\nmsgid \"a\"\nmsgstr \"b\"\n",
        "msgid \"\"\nmsgstr \"charset=ISO-8859-2\\n\"\n\nmsgid \"\xFF\"\nmsgstr \"\"\n",
        "msgid \"\"\nmsgstr \"charset=CHARSET\\n\"\n\nmsgid \"\xFF\"\nmsgstr \"\"\n",
        "msgid \"\"\nmsgstr \"charset=utf8\\n\"\n\nmsgid \"\xFF\"\nmsgstr \"\"\n",
        "msgid \"\"\nmsgstr \"Charset=UTF-8\\n\"\n\nmsgid \"\xFF\"\nmsgstr \"\"\n",
        "msgid \"\"\nmsgstr \"charset=UTF-8 x\\n\"\n\nmsgid \"\xFF\"\nmsgstr \"\"\n",
        "#~ msgid \"\"\n#~ msgstr \"charset=UTF-8\\n\"\n\nmsgid \"\xFF\"\nmsgstr \"\"\n",
        "msgctxt \"h\"\nmsgid \"\"\nmsgstr \"charset=UTF-8\\n\"\n\nmsgid \"\xFF\"\nmsgstr \"\"\n",
        Header + "msgid \"\"\nmsgstr \"again\"\n",
        Header + "#~ msgid \"a\"\n#~ msgstr \"b\"\nmsgid \"a\"\nmsgstr \"c\"\n",
        Header + "msgctxt \"\"\nmsgid \"a\"\nmsgstr \"b\"\nmsgid \"a\"\nmsgstr \"b\"\n",
        Header + "msgctxt \"c\" \"d\"\nmsgid \"a\"\nmsgstr \"b\"\n",
        Header + "msgctxt \"c\"\nmsgstr \"b\"\n",
        Header + "msgctxt \"c\"\n",
        Header + "#~ msgctxt \"c\"\nmsgid \"a\"\nmsgstr \"b\"\n",
        "msgid \"\"\r\nmsgstr \"\"\r\n\"Content-Type: text/plain; charset=UTF-8\\n\"\r\n\r\n"
        "#. tlktool: CR LF line breaks\r\nmsgctxt \"0\"\r\nmsgid \"a\\n\"\r\nmsgstr \"\"\r\n",
        Header + "msgid \"a\"\nmsgstr \"b\"\n\x1A",
        Header + "\0"s,
        "#~\\", // gettext loses a backslash given back at the end
        Header + "msgid \"a\"\nmsgstr \"b\"\n#~\\",
        Header + "msgid \"a\"\nmsgstr[0\\",
        Header + "msgid \"a\"\nmsgstr \"b\"\n\\",
        "\xEF\xBB\xBF" + Header + "msgid \"a\"\nmsgstr \"b\"\n",
        "\xEF\xBB" + Header,
        Header + "\xEF\xBB\xBF",
    };
}

// The text with its control and non-ASCII bytes as \xNN, for a readable failure.
std::string shown(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // Where char is signed, the byte FF would be -1: it would count as a control byte only by
        // luck of the comparison, and its shifted value would index before the digits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\n') {
            // The escape is followed by a real line break, so a PO text of several lines is still
            // laid out in lines in the failure message.
            out += "\\n\n";
        } else if (byte < 0x20 || byte >= 0x7F) {
            const char digits[] = "0123456789ABCDEF";
            out += "\\x";
            // The high half comes first: 1A gives the digits 1 and A, so "\x1A".
            out += digits[byte >> 4];
            out += digits[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

void expectAgreement(const std::string& text, const std::string& name) {
    // The check answers with an empty string when the readers agree and otherwise with the
    // difference, which the failure then prints beside the name of the input.
    EXPECT_EQ(checkPoReaderOn(text), "") << name;
}

TEST(PoReader, AgreesWithGettextOnHostileCases) {
    std::size_t refusedByBoth = 0;
    for (const std::string& text : hostileCases()) {
        expectAgreement(text, "case: " + shown(text));
        // Only gettext's verdict is counted. It stands for both readers because the line before
        // has already reported any disagreement.
        refusedByBoth += readWithGettext(text).ok ? 0u : 1u;
    }
    // The table holds both kinds.
    EXPECT_GT(refusedByBoth, 20u);
    // More than 20 cases must be refused and more than 20 accepted, so neither kind of agreement
    // can disappear from the table unnoticed.
    EXPECT_LT(refusedByBoth, hostileCases().size() - 20);
}

std::vector<std::string> filesUnder(const std::filesystem::path& folder) {
    std::vector<std::string> files;
    // The iterator below would throw on a folder that does not exist. An empty answer lets each
    // caller choose between failing and skipping.
    if (!std::filesystem::is_directory(folder))
        return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && (extension == ".po" || extension == ".pot"))
            files.push_back(entry.path().string());
    }
    // The order in which a directory is listed is not specified. The mutation test draws from one
    // random sequence across all its seeds, so another order would give other mutants and a
    // failure could not be repeated.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(PoReader, AgreesWithGettextOnTheFuzzCorpus) {
    const auto files = filesUnder(std::filesystem::path(PARLEY_FUZZ_DIR) / "corpus-tlktool-po");
    // The corpus belongs to the source tree, so finding none means a wrong path, and without this
    // check the test would pass having compared nothing.
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files)
        expectAgreement(testing::readFile(file), file);
}

// The examples of gettext-doc: over a thousand PO files in many languages and charsets.
TEST(PoReader, AgreesWithGettextOnDebiansGettextFiles) {
    const auto files = filesUnder("/usr/share/doc/gettext/examples");
    // These files come from a system package that may be absent, so here an empty list skips the
    // test instead of failing it.
    if (files.empty())
        GTEST_SKIP() << "gettext-doc is not installed";
    std::size_t accepted = 0;
    for (const std::string& file : files) {
        const std::string text = testing::readFile(file);
        expectAgreement(text, file);
        accepted += readWithGettext(text).ok ? 1u : 0u;
    }
    // More than half must be accepted, so the agreement covers the messages read and not mainly
    // the refusals.
    EXPECT_GT(accepted, files.size() / 2);
}

// Deterministic mutations of every case and corpus file: bytes changed, dropped, doubled and
// PO's own punctuation put in, as a fuzzer would start.
TEST(PoReader, AgreesWithGettextOnMutations) {
    std::vector<std::string> seeds = hostileCases();
    for (const std::string& file :
         filesUnder(std::filesystem::path(PARLEY_FUZZ_DIR) / "corpus-tlktool-po"))
        seeds.push_back(testing::readFile(file));
    // Besides whole keywords and comment starts there are C3 and A9, the two bytes of a UTF-8 "é".
    // Put in one at a time, they give cut-off or stray sequences for the charset check.
    const std::string pieces[] = {
        "\"",     "\\",         "\n",  "#",        "#~ ",           "#| ",
        "msgid ", "msgstr",     "[0]", "msgctxt ", "\\\n",          "\xC3",
        "\xA9",   "#, fuzzy\n", "\0",  "\x04",     "msgid_plural ", "domain "};
    // The seed is fixed and the standard defines this generator's sequence. The draws are reduced
    // with % because the library's distributions may give different values on different platforms.
    std::mt19937 random(7);
    std::size_t compared = 0;
    for (int round = 0; round < 150; ++round) {
        for (const std::string& seed : seeds) {
            std::string text = seed;
            // One to three edits keep a mutant close to its seed, so that much of it still parses
            // and the readers get beyond the first error.
            const std::size_t edits = 1 + random() % 3;
            for (std::size_t e = 0; e < edits; ++e) {
                // The place may be the end of the text, so that something can be appended: a text
                // of 5 bytes gives 0 to 5. An empty text has only place 0.
                const std::size_t at = text.empty() ? 0 : random() % (text.size() + 1);
                switch (random() % 4) {
                case 0:
                    // At the end there is no byte to change, and writing there would be undefined,
                    // so the edit is dropped and the mutant may equal its seed.
                    if (at < text.size())
                        text[at] = static_cast<char>(random() % 256);
                    break;
                case 1:
                    if (at < text.size())
                        text.erase(at, 1 + random() % 3);
                    break;
                case 2:
                    // Up to 7 bytes are repeated in front of themselves: "abcd" at place 1 with
                    // length 2 becomes "abcbcd". The copy is made before the insertion changes the
                    // text, and at the end it is empty.
                    text.insert(at, text.substr(at, random() % 8));
                    break;
                default: {
                    const std::string& piece = pieces[random() % std::size(pieces)];
                    // The table's "\0" entry became an empty string when it was built from a plain
                    // literal, and the literal compared here is cut off in the same way. The match
                    // therefore finds just that entry, and one real zero byte goes in for it.
                    text.insert(at, piece == "\0" ? std::string(1, '\0') : piece);
                }
                }
            }
            const std::string difference = checkPoReaderOn(text);
            EXPECT_EQ(difference, "") << "mutant: " << shown(text);
            // The first difference ends the test, as later mutants would often repeat it and bury
            // the text that shows it.
            if (!difference.empty())
                return;
            ++compared;
        }
    }
    // This guards against a seed list that has shrunk: with 150 rounds, at least 14 seeds are
    // needed to pass 2000.
    EXPECT_GT(compared, 2000u);
}

} // namespace
} // namespace parley::fuzz
