// Code page 437 as a terminal shows it: the Unicode glyph of every byte, the
// ASCII stand-in for terminals without UTF-8, and the way back for typed
// characters.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The glyph of a byte in video memory (NUL shows as a blank; 01h-1Fh and
// 7Fh are the PC's pictures, never control codes).
[[nodiscard]] char32_t Cp437ToUnicode(uint8_t byte);

// A printable ASCII character (20h-7Eh) that looks like the glyph.
[[nodiscard]] char Cp437AsciiStandIn(uint8_t byte);

// The byte 80h-FFh whose glyph is this character, or -1. Characters whose
// byte would be a control code are not mapped: typing them must not turn
// into a control key.
[[nodiscard]] int UnicodeToCp437(char32_t code_point);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t code_point);

}  // namespace platform
