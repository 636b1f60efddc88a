#pragma once
// Colour arithmetic on colour values with red in the low byte (0x00BBGGRR).

#include <cstdint>

namespace foundation {

using TColor = std::uint32_t;

// The colour with its HSL lightness multiplied by factor (clamped to 0..1);
// hue and saturation stay, a grey stays a grey.
TColor AdjustLightness(TColor colour, double factor);

}  // namespace foundation
