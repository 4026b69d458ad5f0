/*
 * Carries the strings an import left alone in a base table over from the base's code page to the
 * new one. A first pass converts them into a list of pending changes and collects the entries that
 * cannot be converted; a second pass writes. A Failure is thrown between the two, so it leaves the
 * table untouched. The entry numbers returned feed the function that words the note for the user.
 */
#include "cli/base_reencoding.h"

#include <optional>

namespace parley::tlktool {
namespace {

// A list shorter than the table reads as false past its end, so an empty one marks nothing and
// every entry is converted.
bool marked(const std::vector<bool>& flags, std::uint32_t entry) {
    return entry < flags.size() && flags[entry];
}

// The bytes in `to` of the characters `bytes` stand for in `from` (one byte each in every
// page); nothing when one of them has none, with that character in `lacking`.
std::optional<std::string> reencoded(std::string_view bytes, CodePage from, CodePage to,
                                     char32_t& lacking) {
    std::string out(bytes.size(), '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Without the cast a byte such as 0xE9 would be negative where char is signed.
        const char32_t character =
            talktable::decodeByte(from, static_cast<unsigned char>(bytes[i]));
        const std::optional<unsigned char> byte = talktable::encode(to, character);
        if (!byte) {
            lacking = character;
            return std::nullopt;
        }
        out[i] = static_cast<char>(*byte);
    }
    return out;
}

} // namespace

std::vector<std::uint32_t> reencodeKeptFromBase(EntryTable& table, CodePage from, CodePage to,
                                                const std::vector<bool>& textWritten,
                                                const std::vector<bool>& nameWritten,
                                                bool keepOriginalBytes) {
    std::vector<std::uint32_t> kept;
    if (from == to)
        return kept;
    struct Change {
        std::uint32_t entry;
        std::optional<std::string> name;
        std::optional<std::string> text;
    };
    std::vector<Change> changes;
    char32_t firstLacking = 0;
    for (std::uint32_t i = 0; i < table.entryCount(); ++i) {
        char32_t lacking = 0;
        bool holdable = true;
        Change change{i, std::nullopt, std::nullopt};
        if (!marked(nameWritten, i)) {
            change.name = reencoded(table.miscNameText(i), from, to, lacking);
            holdable = change.name.has_value();
        }
        // Name and text stand or fall together: once the name fails the text is not tried and
        // `lacking` stays at the name's character, and a name that did convert is dropped when its
        // text fails.
        if (holdable && !marked(textWritten, i)) {
            change.text = reencoded(table.entryTextBytes(i), from, to, lacking);
            holdable = change.text.has_value();
        }
        if (!holdable) {
            // Set for the first kept entry alone, so the message names a character of the lowest
            // entry in its list.
            if (kept.empty())
                firstLacking = lacking;
            kept.push_back(i);
            continue;
        }
        // An entry whose bytes come out the same in both pages needs no write.
        if ((change.name && *change.name != table.miscNameText(i)) ||
            (change.text && *change.text != table.entryTextBytes(i)))
            changes.push_back(std::move(change));
    }
    // With the option set, the other entries are still converted below; the kept ones were never
    // queued.
    if (!kept.empty() && !keepOriginalBytes)
        throw Failure(std::string(kept.size() == 1 ? "Entry " : "Entries ") + entryList(kept) +
                      " of the base " + (kept.size() == 1 ? "holds" : "hold") + " characters of " +
                      std::string(talktable::codePageName(from)) + " that " +
                      std::string(talktable::codePageName(to)) + " cannot hold (the first is " +
                      codePointName(firstLacking) + "): translate " +
                      (kept.size() == 1 ? "it" : "them") + ", or --keep-original-bytes keeps " +
                      (kept.size() == 1 ? "its" : "their") + " bytes as they are");
    for (const Change& change : changes) {
        // Byte for byte in place: the lengths are the same, and every other byte of the
        // record (flags, the name area past the name) stays as the base had it.
        if (change.name) {
            talktable::EntryRecord& record = table.entryRecord(change.entry);
            for (std::size_t b = 0; b < change.name->size(); ++b)
                record.bytes[talktable::EntryRecord::MiscNameAt + b] =
                    static_cast<std::uint8_t>((*change.name)[b]);
        }
        if (change.text)
            table.setEntryTextBytes(change.entry, *change.text);
    }
    return kept;
}

std::string keptBytesNote(const std::vector<std::uint32_t>& kept, CodePage from, CodePage to) {
    if (kept.empty())
        return {};
    const bool one = kept.size() == 1;
    return std::to_string(kept.size()) + (one ? " entry" : " entries") +
           " kept byte for byte from the base (" + std::string(talktable::codePageName(from)) +
           " characters that " + std::string(talktable::codePageName(to)) + " cannot hold, so " +
           (one ? "it reads" : "they read") + " differently): " + entryList(kept);
}

} // namespace parley::tlktool
