#pragma once
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

// Window sizes are kept in twips (1/1440 inch): 15 twips are one pixel at 96 dots per inch.
namespace Twips {

inline double DotsPerInch()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    const double dpi = s ? s->logicalDotsPerInch() : 96.0;
    return dpi > 0 ? dpi : 96.0;
}

inline int ToPixels(double twips)
{
    return int(std::lround(twips * DotsPerInch() / 1440.0));
}

inline double FromPixels(int pixels)
{
    return pixels * 1440.0 / DotsPerInch();
}

}
