#include "Telnet.h"

namespace Telnet {

namespace {
QByteArray three(char verb, char option)
{
    return QByteArray() + IAC + verb + option;
}

void endLine(State &s, Result &out)
{
    out.lines.append(Line{s.line, s.tooLong});
    s.line.clear();
    s.tooLong = false;
}

void dataByte(State &s, Result &out, char c)
{
    if (s.afterCR) {
        s.afterCR = false;
        if (c == '\n' || c == '\0')
            return;  // CR LF and CR NUL are one line end
    }
    if (c == '\r') {
        s.afterCR = true;
        endLine(s, out);
        return;
    }
    if (c == '\n') {
        endLine(s, out);
        return;
    }
    const auto u = quint8(c);
    if (u < 32 || u == 127)
        return;  // nothing a player types on purpose
    if (s.line.size() >= kMaxLine) {
        s.tooLong = true;
        return;
    }
    s.line.append(c);
}

// Our own requests (DO TTYPE, WILL MSP) are answered by the client; an answer needs no answer back,
// so only what we did not ask for is refused, and nothing loops.
void negotiate(State &s, Result &out, char verb, char option)
{
    if (option == TTYPE) {
        if (verb == WILL && !s.askedType) {
            s.askedType = true;
            out.replies += QByteArray() + IAC + SB + TTYPE + TTYPE_SEND + IAC + SE;
        } else if (verb == WONT) {
            out.typeRefused = true;
        } else if (verb == DO) {
            out.replies += three(WONT, option);  // we have no terminal type to tell
        }
        return;
    }
    if (option == MSP) {
        if (verb == DO)
            out.soundsOn = true;
        else if (verb == DONT)
            out.soundsOff = true;
        else if (verb == WILL)
            out.replies += three(DONT, option);
        return;
    }
    if (verb == WILL)
        out.replies += three(DONT, option);
    else if (verb == DO)
        out.replies += three(WONT, option);
}

void endSubneg(State &s, Result &out)
{
    if (!s.subnegTooLong && s.subneg.size() >= 2 && s.subneg[0] == TTYPE && s.subneg[1] == TTYPE_IS) {
        QByteArray name;
        for (char c : s.subneg.mid(2))
            if (quint8(c) >= 32 && quint8(c) < 127)
                name += c;
        out.terminalTypes.append(name);
    }
    s.subneg.clear();
    s.subnegTooLong = false;
}
}

QByteArray Greeting()
{
    return three(DO, TTYPE) + three(WILL, MSP);
}

void Feed(State &s, QByteArrayView bytes, Result &out)
{
    for (const char c : bytes) {
        switch (s.mode) {
        case State::Data:
            if (c == IAC)
                s.mode = State::Command;
            else
                dataByte(s, out, c);
            break;
        case State::Command:
            if (c == IAC) {
                s.mode = State::Data;
                dataByte(s, out, c);  // an escaped 255 is a character
            } else if (c == WILL || c == WONT || c == DO || c == DONT) {
                s.verb = c;
                s.mode = State::Option;
            } else if (c == SB) {
                s.subneg.clear();
                s.subnegTooLong = false;
                s.mode = State::Subneg;
            } else {
                s.mode = State::Data;  // GA, NOP, a stray SE: nothing to do
            }
            break;
        case State::Option:
            negotiate(s, out, s.verb, c);
            s.mode = State::Data;
            break;
        case State::Subneg:
            if (c == IAC)
                s.mode = State::SubnegCommand;
            else if (s.subneg.size() < kMaxSubneg)
                s.subneg.append(c);
            else
                s.subnegTooLong = true;
            break;
        case State::SubnegCommand:
            if (c == SE) {
                endSubneg(s, out);
                s.mode = State::Data;
            } else if (c == IAC) {
                if (s.subneg.size() < kMaxSubneg)
                    s.subneg.append(c);
                else
                    s.subnegTooLong = true;
                s.mode = State::Subneg;
            } else {
                // Not allowed inside a subnegotiation: give it up and read on as data.
                s.subneg.clear();
                s.mode = State::Data;
            }
            break;
        }
    }
}

}
