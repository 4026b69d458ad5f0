/*
 * Counts the entries, texts, words and characters of talk tables and, given an original, how far
 * each is translated, then prints the figures as plain text or JSON. runStats loads the original
 * first, then takes the inputs one by one: load, settle the code page, count into a Counts, append
 * a block or object to one output string. That string is written in a single call at the end. A
 * refused input is reported and passed over, while a refused original, a failed write or a lack of
 * memory ends the command.
 */
#include "cli/stats.h"

#include "cli/json_text.h"
#include "cli/page_choice.h"
#include "cli/support.h"

#include "talktable/translation_checks.h"

#include <cstdio>
#include <memory>

namespace parley::tlktool {
namespace {

// The figures for one table, filled by countsOf and read by both printers. Without an original the
// fields from toTranslate on stay 0 and are not printed.
struct Counts {
    std::uint32_t entries = 0;
    std::uint32_t texts = 0;
    // 64 bits, because words and characters add up over all entries and can pass what the 32-bit
    // entry count holds.
    std::uint64_t words = 0;
    std::uint64_t characters = 0;
    // Against an original: its texts, split by what the table has of each.
    std::uint32_t toTranslate = 0;
    std::uint32_t translated = 0;
    std::uint32_t untranslated = 0;
    std::uint32_t empty = 0; // also the original's texts past the table's last entry
    std::uint32_t notInOriginal = 0;
};

// A word is a run of characters other than white space (ASCII's and the no-break space).
std::uint64_t wordsIn(std::string_view text, CodePage page) {
    std::uint64_t words = 0;
    // Starts false for each text, so a word never runs on from one entry into the next.
    bool inWord = false;
    for (const char c : text) {
        const char32_t character = talktable::decodeByte(page, static_cast<unsigned char>(c));
        // The test is on the decoded character, so it does not matter which byte a page uses for
        // the no-break space. Tab to carriage return is 9 to 13, and a zero character separates
        // words too.
        const bool space = character == ' ' || (character >= '\t' && character <= '\r') ||
                           character == 0xA0 || character == 0;
        // A word is counted at its first character, while inWord is still false. For "Hi  you" the
        // count becomes 1 at H and 2 at y; a text of spaces gives 0.
        words += !space && !inWord ? 1u : 0u;
        inWord = !space;
    }
    return words;
}

// The first pass measures the table alone, the second compares it with the original, matching
// entries by index. originalPage matters only in the second, so its value is ignored when original
// is null.
Counts countsOf(const EntryTable& table, CodePage page, const EntryTable* original,
                CodePage originalPage) {
    Counts counts;
    counts.entries = table.entryCount();
    for (std::uint32_t i = 0; i < table.entryCount(); ++i) {
        const std::string_view text = table.entryTextBytes(i);
        counts.texts += text.empty() ? 0u : 1u;
        counts.words += wordsIn(text, page);
        counts.characters += text.size(); // one byte is one character in every page
    }
    if (original == nullptr)
        return counts;
    for (std::uint32_t i = 0; i < table.entryCount() || i < original->entryCount(); ++i) {
        const bool inOriginal = i < original->entryCount();
        // Leaves the entry out of all the comparison counts, even if the table has a text there.
        if (inOriginal && original->entryTextBytes(i).empty())
            continue; // nothing to translate
        counts.toTranslate += inOriginal ? 1u : 0u;
        // Only the original reaches this index, and its text is not empty. With 3 entries in the
        // table and 5 texts in the original, indexes 3 and 4 add 2 to both toTranslate and empty.
        // The check has to come before the table is read at i below.
        if (i >= table.entryCount()) {
            ++counts.empty;
            continue;
        }
        const talktable::CodedEntry originalEntry{original->miscNameText(i),
                                                  original->entryTextBytes(i), originalPage};
        const talktable::CodedEntry entry{table.miscNameText(i), table.entryTextBytes(i), page};
        switch (talktable::entryState(inOriginal ? &originalEntry : nullptr, entry)) {
        case talktable::EntryState::Translated:
            ++counts.translated;
            break;
        case talktable::EntryState::Untranslated:
            ++counts.untranslated;
            break;
        case talktable::EntryState::Empty:
            ++counts.empty;
            break;
        case talktable::EntryState::NotInOriginal:
            ++counts.notInOriginal;
            break;
        }
    }
    return counts;
}

// One decimal: 1 of 3 gives "33.3". A whole of 0 gives "0.0", since a division would yield a NaN,
// which JSON has no number for. The longest result, 429496729500.0 for the largest part over 1,
// fits the buffer.
std::string percent(std::uint32_t part, std::uint32_t whole) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f",
                  whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / whole);
    return text;
}

std::string textBlock(const std::string& path, CodePage page, const Counts& counts,
                      bool withOriginal) {
    std::string out = path + " (" + std::string(talktable::codePageName(page)) + ")\n";
    out += "  entries:             " + std::to_string(counts.entries) + "\n";
    out += "  texts:               " + std::to_string(counts.texts) + "\n";
    out += "  words:               " + std::to_string(counts.words) + "\n";
    out += "  characters:          " + std::to_string(counts.characters) + "\n";
    if (!withOriginal)
        return out;
    // Shares are of the original's non-empty texts, not of the table's entries.
    const auto share = [&](std::uint32_t part) {
        return std::to_string(part) + " (" + percent(part, counts.toTranslate) + "%)\n";
    };
    out += "  original's texts:    " + std::to_string(counts.toTranslate) + "\n";
    out += "  translated:          " + share(counts.translated);
    out += "  untranslated:        " + share(counts.untranslated);
    out += "  empty:               " + share(counts.empty);
    out += "  not in the original: " + std::to_string(counts.notInOriginal) + "\n";
    return out;
}

std::string jsonObject(const std::string& path, CodePage page, const Counts& counts,
                       bool withOriginal) {
    std::string out = "    {\"file\": ";
    // appendJsonText has to supply the quotes as well, since none are written around the value
    // here.
    appendJsonText(out, path);
    out += ", \"encoding\": ";
    appendJsonText(out, talktable::codePageName(page));
    out += ", \"entries\": " + std::to_string(counts.entries) +
           ", \"texts\": " + std::to_string(counts.texts) +
           ", \"words\": " + std::to_string(counts.words) +
           ", \"characters\": " + std::to_string(counts.characters);
    if (withOriginal) {
        // Gives two members per count; 1 of 3 translated becomes "translated": 1,
        // "translatedPercent": 33.3.
        const auto share = [&](std::string_view name, std::uint32_t part) {
            return ", \"" + std::string(name) + "\": " + std::to_string(part) + ", \"" +
                   std::string(name) + "Percent\": " + percent(part, counts.toTranslate);
        };
        out += ", \"originalTexts\": " + std::to_string(counts.toTranslate) +
               share("translated", counts.translated) + share("untranslated", counts.untranslated) +
               share("empty", counts.empty) +
               ", \"notInOriginal\": " + std::to_string(counts.notInOriginal);
    }
    return out + "}";
}

} // namespace

int runStats(const Options& options) {
    const bool json = lowerAscii(options.format) == "json";
    std::unique_ptr<EntryTable> original;
    // Only a placeholder when there is no original, as countsOf then returns before using it.
    CodePage originalPage = CodePage::Windows1252;
    int result = Success;
    try {
        if (!options.original.empty()) {
            original = std::make_unique<EntryTable>();
            loadTable(options.original, *original);
            // Naming or detecting the original's encoding replaces both general settings together;
            // otherwise the original follows the same choice as the inputs. The option name passed
            // along matches the setting used.
            const bool named = options.originalPage.has_value() || options.detectOriginalPage;
            originalPage =
                chosenPage(named ? options.originalPage : options.page,
                           named ? options.detectOriginalPage : options.detectPage, *original,
                           options.original, named ? "--original-encoding" : "--encoding");
        }
        std::string out;
        auto table = std::make_unique<EntryTable>();
        // Counts the files printed, not those tried, so that a refused first file leaves no stray
        // separator before the second.
        std::size_t shown = 0;
        for (const std::string& path : options.inputs) {
            try {
                loadTable(path, *table);
                const CodePage page = chosenPage(options.page, options.detectPage, *table, path);
                const Counts counts = countsOf(*table, page, original.get(), originalPage);
                if (json)
                    out += std::string(shown > 0 ? ",\n" : "\n") +
                           jsonObject(path, page, counts, original != nullptr);
                else
                    out += std::string(shown > 0 ? "\n" : "") +
                           textBlock(path, page, counts, original != nullptr);
                ++shown;
            } catch (const Failure& failure) {
                // Only Failure is caught here. Running out of memory goes to the outer handler,
                // which drops the output gathered so far.
                std::fprintf(options.err, "tlktool: %s\n", failure.what());
                result = Refused;
            }
        }
        if (json) {
            std::string document = "{";
            if (original) {
                document += "\"original\": ";
                appendJsonText(document, options.original);
                document += ", \"originalEncoding\": ";
                appendJsonText(document, talktable::codePageName(originalPage));
                document += ", ";
            }
            // The objects are wrapped only now, when it is known whether there are any; with none
            // the list closes on the same line as [].
            out = document + "\"files\": [" + out + (shown > 0 ? "\n]}\n" : "]}\n");
        }
        if (std::fwrite(out.data(), 1, out.size(), options.out) != out.size())
            throw Failure("Writing the output failed");
    } catch (const Failure& failure) {
        std::fprintf(options.err, "tlktool: %s\n", failure.what());
        return Refused;
    } catch (const std::bad_alloc&) {
        std::fprintf(options.err, "tlktool: there is not enough memory\n");
        return Refused;
    }
    return result;
}

} // namespace parley::tlktool
