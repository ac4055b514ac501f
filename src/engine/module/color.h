#pragma once

#include <cstdint>

namespace fw {

// A colour as the files store it: 65536 × blue + 256 × green + red.
using TColor = uint32_t;

constexpr TColor Rgb(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<TColor>(red) | (static_cast<TColor>(green) << 8) | (static_cast<TColor>(blue) << 16);
}
constexpr uint8_t RedOf(TColor c) { return c & 0xFF; }
constexpr uint8_t GreenOf(TColor c) { return (c >> 8) & 0xFF; }
constexpr uint8_t BlueOf(TColor c) { return (c >> 16) & 0xFF; }

// The window-face colour of the system: a module with this colour has none of its own.
constexpr TColor clBtnFace = 0x8000000F;
constexpr TColor clBlack = Rgb(0, 0, 0);
constexpr TColor clRed = Rgb(255, 0, 0);
constexpr TColor clGray = Rgb(128, 128, 128);
constexpr TColor TitleBlue = Rgb(0, 50, 83);

} // namespace fw
