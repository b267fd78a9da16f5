#pragma once

// Lets pending events run while a long routine works, at most about every 15 ms, so the windows keep
// painting without paying for an event-loop pass per line or per character.
namespace EventPump {
void Yield();
// Runs pending events now, whatever the budget says.
void YieldNow();
}
