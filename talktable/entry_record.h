#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace parley::talktable {

// Capacity of the table; valid entry numbers are 0 to MaxEntries - 1.
inline constexpr std::uint32_t MaxEntries = 120000;

// A file's header: the signature a save writes, then (at 8) a field kept as read, the entry
// count (at 12) and the text data's offset (at 16); the records follow it.
inline constexpr std::size_t HeaderSize = 20;
inline constexpr char Signature[8] = {'T', 'L', 'K', ' ', 'V', '3', '.', '0'};

// The file's 32-bit fields are little-endian, whatever the machine.
[[nodiscard]] inline std::uint32_t loadLittle32(const std::uint8_t* at) noexcept {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

inline void storeLittle32(std::uint8_t* at, std::uint32_t value) noexcept {
    for (std::size_t i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// One entry's record, held as exactly the 40 bytes it has in the file, so that loading and
// saving move whole records. Multi-byte fields are little-endian in memory as on disk.
struct EntryRecord {
    static constexpr std::size_t Size = 40;
    static constexpr std::size_t FlagsAt = 0;
    static constexpr std::size_t MiscNameAt = 4;
    static constexpr std::size_t MiscNameSize = 24;
    static constexpr std::size_t MaxMiscNameLength = 22; // the editor keeps two zero bytes
    static constexpr std::size_t StringOffsetAt = 28;
    static constexpr std::size_t StringSizeAt = 32;
    static constexpr std::size_t TrailerAt = 36;

    std::array<std::uint8_t, Size> bytes{};

    [[nodiscard]] std::uint32_t flags() const noexcept { return load32(FlagsAt); }
    [[nodiscard]] std::uint32_t stringOffset() const noexcept { return load32(StringOffsetAt); }
    [[nodiscard]] std::uint32_t stringSize() const noexcept { return load32(StringSizeAt); }
    void setStringOffset(std::uint32_t value) noexcept { store32(StringOffsetAt, value); }
    void setStringSize(std::uint32_t value) noexcept { store32(StringSizeAt, value); }

    // The name counts as empty when its first byte is zero, whatever follows.
    [[nodiscard]] bool miscNameEmpty() const noexcept { return bytes[MiscNameAt] == 0; }

    // The misc-name area up to its first zero byte and never beyond its 24 bytes.
    [[nodiscard]] std::string_view miscName() const noexcept {
        const char* first = reinterpret_cast<const char*>(bytes.data() + MiscNameAt);
        std::size_t length = 0;
        while (length < MiscNameSize && first[length] != '\0')
            ++length;
        return {first, length};
    }

    // Writes the name's bytes (cut at 22 bytes and at a zero byte), then zeros up to byte 27.
    void setMiscName(std::string_view name) noexcept {
        std::size_t i = 0;
        for (; i < name.size() && i < MaxMiscNameLength && name[i] != '\0'; ++i)
            bytes[MiscNameAt + i] = static_cast<std::uint8_t>(name[i]);
        for (; i < MiscNameSize; ++i)
            bytes[MiscNameAt + i] = 0;
    }

    // After a text change: 7 with an empty misc name, 6 otherwise; bytes 1-3 untouched.
    void refreshFlags() noexcept { bytes[FlagsAt] = miscNameEmpty() ? 7 : 6; }

    [[nodiscard]] std::uint32_t load32(std::size_t at) const noexcept {
        return loadLittle32(bytes.data() + at);
    }
    void store32(std::size_t at, std::uint32_t value) noexcept {
        storeLittle32(bytes.data() + at, value);
    }

    friend bool operator==(const EntryRecord&, const EntryRecord&) = default;
};

static_assert(sizeof(EntryRecord) == EntryRecord::Size);

} // namespace parley::talktable
