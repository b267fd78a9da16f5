#pragma once
#include <QSize>

#include <functional>

class QTextEdit;

// The output view's size in characters of its font, for a server that asks for the window size.
namespace WindowSize {
// Columns and rows that fit the view's visible area; zero when nothing fits.
QSize InCharacters(const QTextEdit &view);
// Calls told with the view's size once a resize has finished: a short quiet time after the last
// resize event, so that a drag gives one size, not one per step. Watches the view once.
void Watch(QTextEdit *view, std::function<void(QSize)> told);
// How long the view must keep its size before it counts as finished.
constexpr int kSettleMs = 300;
}
