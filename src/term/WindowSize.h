#pragma once
#include <QSize>

#include <functional>

class QTextEdit;

// The output view's size in characters of its font, for a server that asks for the window size.
namespace WindowSize {
// Columns and rows of the whole output area the view lies in (its parent), whole characters only,
// as the view lays text out (fractional advances): the scroll-back pane and the find bar, which take
// part of it for a while, are no resize of the player's window. Zero when nothing fits.
QSize InCharacters(const QTextEdit &view);
// Calls told with the size once a resize of the output area has finished: a short quiet time after
// the last resize event, so that a drag gives one size, not one per step. Watches the view once.
void Watch(QTextEdit *view, std::function<void(QSize)> told);
// How long the view must keep its size before it counts as finished.
constexpr int kSettleMs = 300;
}
