/*
 * Scales a colour's lightness by converting RGB to hue, saturation and lightness, changing the
 * last and converting back. hueToChannel() rebuilds each channel from the hue shifted by a third
 * of a turn, and channel() rounds it to a byte. The top byte of the input is ignored and comes
 * back as 0.
 */
#include "foundation/format/colour.h"

#include <algorithm>
#include <cmath>

namespace foundation {
namespace {

double hueToChannel(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

std::uint32_t channel(double v)
{
    return std::uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

}  // namespace

TColor AdjustLightness(TColor colour, double factor)
{
    const double r = (colour & 0xFF) / 255.0;
    const double g = ((colour >> 8) & 0xFF) / 255.0;
    const double b = ((colour >> 16) & 0xFF) / 255.0;
    const double maxC = std::max({r, g, b});
    const double minC = std::min({r, g, b});
    double l = (maxC + minC) / 2;
    double h = 0;
    double s = 0;
    if (maxC != minC) {
        const double d = maxC - minC;
        // Neither divisor can be 0: the channels differ, so maxC + minC lies above 0 and below 2.
        s = l > 0.5 ? d / (2 - maxC - minC) : d / (maxC + minC);
        if (maxC == r)
            h = (g - b) / d + (g < b ? 6 : 0);
        else if (maxC == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        h /= 6;
    }
    l = std::clamp(l * factor, 0.0, 1.0);
    double nr = l, ng = l, nb = l;
    if (s != 0) {
        // Pure red 0x0000FF with factor 0.5 arrives with h 0, s 1 and l 0.25; q is 0.5, p is 0,
        // and the result is 0x000080.
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        const double p = 2 * l - q;
        nr = hueToChannel(p, q, h + 1.0 / 3);
        ng = hueToChannel(p, q, h);
        nb = hueToChannel(p, q, h - 1.0 / 3);
    }
    return channel(nr) | (channel(ng) << 8) | (channel(nb) << 16);
}

}  // namespace foundation
