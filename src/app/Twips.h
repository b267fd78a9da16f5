#pragma once
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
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

// Places a control at a position and size given in twips; without a size it keeps its natural one.
inline void Place(QWidget *w, double left, double top, double width = -1, double height = -1)
{
    const QSize hint = w->sizeHint();
    w->setGeometry(ToPixels(left), ToPixels(top), width < 0 ? hint.width() : ToPixels(width),
                   height < 0 ? hint.height() : ToPixels(height));
}

}
