// Conversions between the UTF-8 text used inside the programs and the GBK
// bytes used for byte counts, stored files and the gateway wire.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pax {

// True when every byte is below 0x80: such text is its own GBK form.
bool IsAscii(std::string_view s) noexcept;

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view s) noexcept;

// UTF-8 to GBK. A character GBK cannot hold, and every byte that is not
// well-formed UTF-8, becomes one "?".
std::string Utf8ToGbk(std::string_view utf8);

// GBK to UTF-8. A byte sequence that is not a GBK character (a half
// double-byte character at the end included) becomes one "?".
std::string GbkToUtf8(std::string_view gbk);

// A GBK lead byte is 0x81..0xFE and always takes the next byte with it.
bool IsGbkLeadByte(unsigned char c) noexcept;

// Converts gbk[begin, end) to UTF-8. A double-byte character cut by either
// edge becomes "?", so the result keeps the byte width of the slice.
std::string GbkSliceToUtf8(std::string_view gbk, std::size_t begin, std::size_t end);

// Number of characters (code points) of UTF-8 text; a stray byte counts one.
std::size_t Utf8CharCount(std::string_view s) noexcept;

// Length in bytes of the UTF-8 character starting at s[i] (1 for a stray byte).
std::size_t Utf8CharLen(std::string_view s, std::size_t i) noexcept;

}  // namespace pax
