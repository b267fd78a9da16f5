#pragma once
#include "net/EscapeDecoder.h"
#include "net/Mccp.h"
#include "net/ModernDecoder.h"
#include "net/TelnetReceiver.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>

// What the receiving road keeps from one block to the next: the telnet command cut by a block's end,
// the received text that waits for its dispatch, the line-start flag, the search for the terminator,
// the modern colour state and the cut UTF-8 character. Owned by the road; nothing of the windows.
struct StreamState {
    // Received characters not dispatched yet. While a dispatch runs, IncomingText before IncomingRead
    // is consumed already; between dispatches IncomingRead is 0 and IncomingText holds exactly what waits.
    QString IncomingText;
    qsizetype IncomingRead = 0;
    bool AtLineStart = false;  // a CR or LF was the last thing dispatched
    bool Dispatching = false;  // a dispatch is running; text arriving meanwhile is picked up by it

    TelnetReceiver::State TelnetState;  // a telnet command cut by the end of a block
    quint32 TelnetConnection = 0;       // the socket connection the telnet state belongs to
    // A modern server's answers (the window size, the terminal's flags), set at connect.
    TelnetReceiver::Options TelnetOptions;
    // A modern server's compressed stream, per connection; made at its first block.
    std::shared_ptr<Mccp> Decompress;
    // Text after prompt ends not yet reached: a prompt end comes after IncomingText, then the first
    // of these, then another prompt end, and so on.
    QList<QString> AfterPrompts;
    int SentColumns = 0, SentRows = 0;  // the window size last sent on this connection

    EscapeDecoder::TerminatorCache EscapeSearch;
    ModernDecoder::Sgr ModernColour;
    QString ModernLink;  // the hyperlink address text is in, or empty
    QString Utf8Carry;  // a UTF-8 sequence cut by the end of a block, one character per byte

    bool WaitExpired = false;  // what waits at the front for its time is to be taken as text now
    bool ReleaseAll = false;   // what waits at the front is to be taken as text now, whatever it is
    bool WaitTimed = false;    // what waits at the front is released by the wait timer
};
