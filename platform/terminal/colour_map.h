// The PC's sixteen colours on a terminal: the exact VGA palette where the
// terminal takes 24-bit or 256 colours, the ANSI colours (in their own bit
// order) where it does not, and the SGR parameters that select them.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class ColourDepth { kAnsi8, kAnsi16, k256, kTrueColour };

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// The VGA palette of colour 0-15 (6 is brown, #AA5500).
[[nodiscard]] Rgb VgaColour(int pc_colour);

// The xterm-256 index (16-255: the colour cube and the grey ramp, which
// every 256-colour terminal shows the same) nearest to the colour.
[[nodiscard]] int Nearest256(Rgb colour);

// ANSI colour number 0-7 of PC colour 0-7: the PC counts blue-green-red,
// ANSI red-green-blue.
[[nodiscard]] int AnsiColour(int pc_colour);

// The SGR parameters (without CSI and 'm') for a foreground 0-15 or a
// background 0-7 at the given depth. At kAnsi8 the bright half of the
// foregrounds comes out as its dark colour; the writer adds bold.
[[nodiscard]] std::string ForegroundParameters(int pc_colour, ColourDepth depth);
[[nodiscard]] std::string BackgroundParameters(int pc_colour, ColourDepth depth);

}  // namespace platform
