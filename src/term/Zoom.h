#pragma once

class QKeyEvent;

// Ctrl+Plus, Ctrl+Minus and Ctrl+0 make the game text larger, smaller or the default size again. The
// size is the output font size itself (what Fonts Setup shows and the settings store keeps), so it
// holds for the text already shown, the text that comes next, the input line and the next start.
namespace Zoom {

constexpr double kSmallest = 6;
constexpr double kLargest = 72;
constexpr double kDefault = 10;  // the size the Default button of Fonts Setup gives

// The font size after a step of whole points (clamped to the bounds), or the default for 0.
double NextSize(double current, int step);

// Sets the size (stored and applied to the output view and the input line); returns it.
double SetSize(double points);
// One step up (+1), down (-1) or back to the default (0).
double Step(int step);

// Ctrl+Plus (also Ctrl+= and the keypad's plus), Ctrl+Minus and Ctrl+0: zooms and returns true.
bool HandleKey(const QKeyEvent *key);

}
