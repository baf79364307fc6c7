// Conversions between the UTF-8 text used inside the programs and the
// GB18030 bytes used for byte counts, stored files and the gateway wire.
//
// GB18030 reads every GBK byte sequence as GBK does and holds every Unicode
// character: one byte for ASCII, two bytes for the GBK characters (lead
// 0x81-0xFE, trail 0x40-0xFE but 0x7F), four bytes for all others (lead
// 0x81-0xFE, 0x30-0x39, 0x81-0xFE, 0x30-0x39). The mapping is that of
// GB18030-2005 for every Unicode scalar value, in both directions, as the
// gateways map it too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pax {

// True when every byte is below 0x80: such text is its own GB18030 form.
bool IsAscii(std::string_view s) noexcept;

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view s) noexcept;

// True when the text reaches the database as the very characters it holds
// and comes back the same: well-formed UTF-8 (every scalar value has its
// GB18030 code) without U+FFFD, which the gateways and their drivers put
// where they lost a character. A value that fails this may not be used to
// find a row, nor be stored as if it were exact.
bool CanTravelExactly(std::string_view utf8) noexcept;

// What a conversion writes for input that is no character: "?" (files and
// byte counts, where one byte keeps the width), or U+FFFD (the gateway
// wire, where the other side must be able to tell a lost character from a
// real "?").
enum paxBadInput : int { paxBadInput_Question = 0, paxBadInput_Replacement = 1 };

// UTF-8 to GB18030. Every sequence that is not well-formed UTF-8 (a stray
// byte, an overlong form, a surrogate, a value beyond U+10FFFF) becomes one
// "?" or U+FFFD. The euro sign is written as A2 E3, its GB18030 code.
std::string Utf8ToGb18030(std::string_view utf8, paxBadInput bad = paxBadInput_Question);

// GB18030 to UTF-8. A byte sequence that is no character (a character cut
// at the end included) becomes one "?" or U+FFFD. The single byte 0x80
// reads as the euro sign, as GBK files written on Windows hold it.
std::string Gb18030ToUtf8(std::string_view gb, paxBadInput bad = paxBadInput_Question);

// Width in bytes of the GB18030 character that starts at gb[i]: 4 for a
// whole four-byte sequence, 2 for a lead byte with a two-byte trail, else 1.
std::size_t Gb18030CharLen(std::string_view gb, std::size_t i) noexcept;

// Converts gb[begin, end) to UTF-8. Each byte of a character cut by either
// edge becomes "?", so the result keeps the byte width of the slice.
std::string Gb18030SliceToUtf8(std::string_view gb, std::size_t begin, std::size_t end);

// Number of characters (code points) of UTF-8 text; a stray byte counts one.
std::size_t Utf8CharCount(std::string_view s) noexcept;

// Length in bytes of the UTF-8 character starting at s[i] (1 for a stray byte).
std::size_t Utf8CharLen(std::string_view s, std::size_t i) noexcept;

// The code point of the well-formed UTF-8 character of `len` bytes at s[i]
// (len from Utf8CharLen), or -1 for an overlong form, a surrogate or a value
// beyond U+10FFFF.
long Utf8CodePoint(std::string_view s, std::size_t i, std::size_t len) noexcept;

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, unsigned long cp);

}  // namespace pax
