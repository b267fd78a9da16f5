#pragma once
#include <QtGlobal>

// Contrast of text colours against their background, by the relative luminance of sRGB colours
// (WCAG 2): for the "High Contrast" choice, which draws each colour that is too faint against the
// background at the nearest colour that is readable. Colours are COLORREF values (red in the low byte).
namespace Contrast {

constexpr double kReadable = 4.5;

// 0 for black to 1 for white.
double RelativeLuminance(quint32 colour);
// From 1 (the same luminance) to 21 (black on white); the same either way round.
double Ratio(quint32 a, quint32 b);
// The colour itself when it reaches the ratio against the background; otherwise the colour blended
// the least towards white (towards black on a light background) that reaches it.
quint32 Readable(quint32 colour, quint32 background, double minimum = kReadable);

}
