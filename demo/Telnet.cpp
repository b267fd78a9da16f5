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
    if (option == COMPRESS2) {
        if (verb == DO && !s.compressing) {
            s.compressing = s.modern = true;
            out.replies += QByteArray() + IAC + SB + COMPRESS2 + IAC + SE;
            out.compressAt = out.replies.size();
        } else if (verb == WILL) {
            out.replies += three(DONT, option);
        }
        return;
    }
    if (option == NAWS) {
        if (verb == WILL)
            s.modern = true;  // the sizes follow in a subnegotiation
        else if (verb == DO)
            out.replies += three(WONT, option);  // we have no window
        return;
    }
    if (option == EOR) {
        if (verb == DO) {
            s.modern = true;
            out.eorOn = true;
        } else if (verb == DONT) {
            out.eorOff = true;
        } else if (verb == WILL) {
            out.replies += three(DONT, option);
        }
        return;
    }
    if (option == CHARSET) {
        if (verb == DO && !s.charsetAsked) {
            s.charsetAsked = s.modern = true;
            out.replies += QByteArray() + IAC + SB + CHARSET + CHARSET_REQUEST + ";UTF-8" + IAC + SE;
        } else if (verb == WILL) {
            out.replies += three(DONT, option);  // we ask, the client answers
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

void terminalType(State &s, Result &out, const QByteArray &name)
{
    out.terminalTypes.append(name);
    const bool repeated = !s.types.isEmpty() && s.types.last() == name;
    s.types.append(name);
    // A client of today tells its name, its terminal and its MTTS flags in turn; the same answer
    // twice ends the list. An old client is asked once, as before.
    if (s.modern && !repeated && !name.startsWith("MTTS ") && s.types.size() < kMaxTypes)
        out.replies += QByteArray() + IAC + SB + TTYPE + TTYPE_SEND + IAC + SE;
    else
        out.typesDone = true;
}

void endSubneg(State &s, Result &out)
{
    const QByteArray &b = s.subneg;
    if (!s.subnegTooLong && b.size() >= 2 && b[0] == TTYPE && b[1] == TTYPE_IS) {
        QByteArray name;
        for (char c : b.mid(2))
            if (quint8(c) >= 32 && quint8(c) < 127)
                name += c;
        terminalType(s, out, name);
    } else if (!s.subnegTooLong && b.size() == 5 && b[0] == NAWS) {
        out.windowSizes.append({quint8(b[1]) * 256 + quint8(b[2]), quint8(b[3]) * 256 + quint8(b[4])});
    } else if (!s.subnegTooLong && b.size() >= 2 && b[0] == CHARSET) {
        if (b[1] == CHARSET_ACCEPTED && b.mid(2).trimmed().toUpper() == "UTF-8")
            out.utf8 = true;
        else if (b[1] == CHARSET_REJECTED || b[1] == CHARSET_ACCEPTED)
            out.utf8Refused = true;
    }
    s.subneg.clear();
    s.subnegTooLong = false;
}
}

QByteArray Greeting()
{
    return three(DO, TTYPE) + three(WILL, MSP) + three(WILL, COMPRESS2) + three(DO, NAWS) + three(WILL, EOR) +
           three(WILL, CHARSET);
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
