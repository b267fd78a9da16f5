#include "config/Contrast.h"

#include <cmath>
#include <utility>

namespace {
double linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

int red(quint32 c) { return int(c & 0xFF); }
int green(quint32 c) { return int((c >> 8) & 0xFF); }
int blue(quint32 c) { return int((c >> 16) & 0xFF); }
quint32 pack(int r, int g, int b) { return quint32(r) | (quint32(g) << 8) | (quint32(b) << 16); }

// Step k of 255 from the colour towards white or black, each channel rounded.
quint32 blend(quint32 c, int k, bool towardsWhite)
{
    auto one = [&](int v) {
        return towardsWhite ? (v * 255 + (255 - v) * k + 127) / 255 : (v * (255 - k) + 127) / 255;
    };
    return pack(one(red(c)), one(green(c)), one(blue(c)));
}
}

namespace Contrast {

double RelativeLuminance(quint32 colour)
{
    return 0.2126 * linear(red(colour)) + 0.7152 * linear(green(colour)) + 0.0722 * linear(blue(colour));
}

double Ratio(quint32 a, quint32 b)
{
    double la = RelativeLuminance(a);
    double lb = RelativeLuminance(b);
    if (la < lb)
        std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

quint32 Readable(quint32 colour, quint32 background, double minimum)
{
    if (Ratio(colour, background) >= minimum)
        return colour;
    // Towards whichever end lies further from the background; the luminance grows with each step,
    // so the first step that reaches the ratio is the nearest.
    const double lb = RelativeLuminance(background);
    const bool towardsWhite = 1.05 / (lb + 0.05) >= (lb + 0.05) / 0.05;
    int lo = 0;
    int hi = 255;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (Ratio(blend(colour, mid, towardsWhite), background) >= minimum)
            hi = mid;
        else
            lo = mid + 1;
    }
    return blend(colour, lo, towardsWhite);
}

}
