#pragma once
#include <QString>
#include <functional>

namespace Output {

// The one routine that appends game text to the output view, in CurrentColour and the output font.
void DisplayText(const QString &text);

// Where DisplayText's text goes instead of the output window: each call with the CurrentColour of
// that moment. Set by tests; an empty destination means the output window.
using Destination = std::function<void(const QString &text, quint32 colour)>;
void SetDestination(Destination destination);

}
