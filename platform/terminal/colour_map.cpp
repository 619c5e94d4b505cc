/*
 * The two parameter builders mask the colour number into range, then pick a form by depth: exact
 * palette bytes, the closest fixed xterm-256 entry, or a base number plus the colour in ANSI bit
 * order. Nothing is cached, so each k256 call searches the table again.
 */
#include "platform/terminal/colour_map.h"

#include <array>

namespace platform {
namespace {

constexpr std::array<Rgb, 16> kVga = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

// Takes 16 to 255 only; a lower index would give a negative subscript. Index 130 leaves 114, whose
// base-6 digits 3, 1, 0 give 175, 95, 0.
Rgb Colour256(int index) {
  if (index >= 232) {
    auto v = static_cast<uint8_t>(8 + 10 * (index - 232));
    return {v, v, v};
  }
  int i = index - 16;
  return {static_cast<uint8_t>(kCubeLevels[i / 36]),
          static_cast<uint8_t>(kCubeLevels[(i / 6) % 6]),
          static_cast<uint8_t>(kCubeLevels[i % 6])};
}

// Squared distance orders colours as the true one would, so no root is taken.
int Distance(Rgb a, Rgb b) {
  int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

std::string RgbParameters(const char* lead, Rgb c) {
  return std::string(lead) + ";2;" + std::to_string(c.r) + ";" + std::to_string(c.g) + ";" +
         std::to_string(c.b);
}

}  // namespace

Rgb VgaColour(int pc_colour) { return kVga[pc_colour & 15]; }

int Nearest256(Rgb colour) {
  int best = 16;
  int best_distance = Distance(colour, Colour256(16));
  for (int index = 17; index < 256; ++index) {
    int d = Distance(colour, Colour256(index));
    // Strictly less, so a tie keeps the lower index. Brown (170, 85, 0) ends at 130, distance 125.
    if (d < best_distance) {
      best = index;
      best_distance = d;
    }
  }
  return best;
}

int AnsiColour(int pc_colour) {
  int c = pc_colour & 7;
  // Swaps bits 0 and 2 and keeps the middle one: 1 becomes 4, 6 becomes 3.
  return ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2);
}

std::string ForegroundParameters(int pc_colour, ColourDepth depth) {
  pc_colour &= 15;
  switch (depth) {
    case ColourDepth::kTrueColour:
      return RgbParameters("38", VgaColour(pc_colour));
    case ColourDepth::k256:
      return "38;5;" + std::to_string(Nearest256(VgaColour(pc_colour)));
    case ColourDepth::kAnsi16:
      // AnsiColour drops the bright bit, so the base carries it: 12 gives 91, 4 gives 31.
      return std::to_string((pc_colour >= 8 ? 90 : 30) + AnsiColour(pc_colour));
    case ColourDepth::kAnsi8:
      break;
  }
  return std::to_string(30 + AnsiColour(pc_colour));
}

std::string BackgroundParameters(int pc_colour, ColourDepth depth) {
  pc_colour &= 7;
  switch (depth) {
    case ColourDepth::kTrueColour:
      return RgbParameters("48", VgaColour(pc_colour));
    case ColourDepth::k256:
      return "48;5;" + std::to_string(Nearest256(VgaColour(pc_colour)));
    case ColourDepth::kAnsi16:
    case ColourDepth::kAnsi8:
      break;
  }
  return std::to_string(40 + AnsiColour(pc_colour));
}

}  // namespace platform
