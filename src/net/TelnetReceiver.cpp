#include "net/TelnetReceiver.h"

#include <cstring>

namespace TelnetReceiver {

namespace {
constexpr quint8 IAC = 255, SB = 250, SE = 240, WILL = 251, WONT = 252, DO = 253, DONT = 254, GA = 249, EOR_MARK = 239;
constexpr quint8 ECHO = 1, TERMINAL_TYPE = 24, IS = 0, SEND = 1;
constexpr quint8 EOR = 25, NAWS = 31, CHARSET = 42, COMPRESS2 = 86;
constexpr quint8 CHARSET_REQUEST = 1, CHARSET_ACCEPTED = 2, CHARSET_REJECTED = 3;

// Options we agree to: TRANSMIT-BINARY, ECHO, TERMINAL-TYPE, MSP. Agreeing changes nothing else.
bool supported(quint8 option)
{
    return option == 0 || option == 1 || option == TERMINAL_TYPE || option == 90;
}

// A modern server is also agreed to: it may compress (WILL 86), learn the window size (DO 31), mark
// prompts (WILL 25) and agree on a character set (either way round).
bool agreed(quint8 command, quint8 option, const Options &o)
{
    if (supported(option))
        return true;
    if (!o.modern)
        return false;
    if (command == WILL)
        return option == COMPRESS2 || option == EOR || option == CHARSET;
    return option == NAWS || option == CHARSET;
}

void negotiate(quint8 command, quint8 option, const Options &o, QByteArray &replies)
{
    quint8 answer;
    if (command == DO)
        answer = agreed(command, option, o) ? WILL : WONT;
    else if (command == WILL)
        answer = agreed(command, option, o) ? DO : DONT;
    else
        return;  // WONT and DONT need no answer
    const char reply[3] = {char(IAC), char(answer), char(option)};
    replies.append(reply, 3);
    if (o.modern && command == DO && option == NAWS)
        replies += Naws(o.columns, o.rows);  // the size goes with the agreement
}

void appendLatin1(QString &text, const char *from, qsizetype length)
{
    if (length > 0)
        text.append(QLatin1StringView(from, length));
}

QByteArray subnegotiation(quint8 option, QByteArrayView body)
{
    QByteArray b;
    b += char(IAC);
    b += char(SB);
    b += char(option);
    for (const char c : body) {
        b += c;
        if (quint8(c) == IAC)
            b += c;
    }
    b += char(IAC);
    b += char(SE);
    return b;
}

// The classic answer to SB TERMINAL-TYPE SEND.
const char kClassicType[] = {char(IAC), char(SB), char(TERMINAL_TYPE), char(IS), 'D', 'E', 'C', '-', 'V', 'T', '1',
                             '0', '0', char(IAC), char(SE)};

// A modern server's whole subnegotiation, IAC SE reached.
void subnegotiated(State &s, const Options &o, QByteArray &replies, bool &utf8Agreed)
{
    const QByteArray &b = s.sub;
    if (s.subTooLong)
        return;
    if (s.subOption == TERMINAL_TYPE && !b.isEmpty() && quint8(b[0]) == SEND) {
        // Client, terminal, then the MTTS flags, which stay the answer from then on.
        const quint8 n = s.typesTold < 2 ? s.typesTold++ : 2;
        const QByteArray name = n == 0 ? QByteArray("TWCLIENT") : n == 1 ? QByteArray("XTERM-256COLOR")
                                                                         : "MTTS " + QByteArray::number(MttsFlags(o));
        replies += subnegotiation(TERMINAL_TYPE, QByteArray(1, char(IS)) + name);
        return;
    }
    if (s.subOption == CHARSET && !b.isEmpty() && quint8(b[0]) == CHARSET_REQUEST) {
        QByteArray offer = b.sliced(1);
        if (offer.startsWith("[TTABLE]"))
            offer = offer.sliced(std::min<qsizetype>(offer.size(), 9));  // and its version byte
        bool utf8 = false;
        if (!offer.isEmpty()) {
            const char separator = offer[0];
            for (const QByteArray &name : offer.sliced(1).split(separator))
                utf8 = utf8 || name.trimmed().toUpper() == "UTF-8";
        }
        if (utf8) {
            replies += subnegotiation(CHARSET, QByteArray(1, char(CHARSET_ACCEPTED)) + "UTF-8");
            utf8Agreed = true;
        } else {
            replies += subnegotiation(CHARSET, QByteArray(1, char(CHARSET_REJECTED)));
        }
    }
}

void receive(State &state, const Options &o, QByteArrayView block, QString &text, QByteArray &replies, Result *events)
{
    const char *p = block.data();
    const char *const end = p + block.size();
    while (p < end) {
        if (state.step == State::Data) {
            // Plain runs between IACs go over whole.
            const char *iac = static_cast<const char *>(std::memchr(p, IAC, size_t(end - p)));
            if (!iac) {
                appendLatin1(text, p, end - p);
                return;
            }
            appendLatin1(text, p, iac - p);
            p = iac + 1;
            state.step = State::Iac;
            continue;
        }
        const quint8 b = quint8(*p++);
        switch (state.step) {
        case State::Iac:
            if (b == IAC) {
                text.append(QChar(IAC));
                state.step = State::Data;
            } else if (b == SB) {
                state.step = State::SubOption;
            } else if (b >= WILL) {
                state.command = b;
                state.step = State::Option;
            } else {
                if (o.modern && events && (b == GA || b == EOR_MARK))
                    events->promptEnds.append(text.size());
                state.step = State::Data;  // GA, NOP, SE and the like are dropped
            }
            break;
        case State::Option:
            if (b == ECHO && (state.command == WILL || state.command == WONT))
                state.serverEchoes = state.command == WILL;
            if (o.modern && b == NAWS && (state.command == DO || state.command == DONT))
                state.nawsAgreed = state.command == DO;
            negotiate(state.command, b, o, replies);
            state.step = State::Data;
            break;
        case State::SubOption:
            if (o.modern) {
                // Read whole up to IAC SE, none of it shown.
                state.subOption = b;
                state.sub.clear();
                state.subTooLong = false;
                state.step = State::SubData;
                break;
            }
            if (b == TERMINAL_TYPE)
                replies.append(kClassicType, sizeof kClassicType);
            state.step = State::SubSkip;
            break;
        case State::SubSkip:
            // The byte after the option (normally SEND) is skipped unchecked; the rest of the
            // subnegotiation passes as data, and its closing IAC SE is dropped as a command.
            state.step = State::Data;
            break;
        case State::SubData:
            if (b == IAC)
                state.step = State::SubDataIac;
            else if (state.sub.size() < kMaxSubnegotiation)
                state.sub.append(char(b));
            else
                state.subTooLong = true;
            break;
        case State::SubDataIac:
            if (b == IAC) {
                if (state.sub.size() < kMaxSubnegotiation)
                    state.sub.append(char(b));
                else
                    state.subTooLong = true;
                state.step = State::SubData;
            } else if (b == SE) {
                bool utf8 = false;
                subnegotiated(state, o, replies, utf8);
                if (utf8 && events)
                    events->utf8Agreed = true;
                state.sub.clear();
                state.step = State::Data;
            } else {
                // A command inside a subnegotiation ends it unheard; the command is read as such.
                state.sub.clear();
                state.step = State::Iac;
                --p;
            }
            break;
        case State::Data: break;
        }
    }
}
}

void Receive(State &state, QByteArrayView block, QString &text, QByteArray &replies)
{
    receive(state, Options{}, block, text, replies, nullptr);
}

Result Receive(State &state, QByteArrayView block)
{
    Result r;
    Receive(state, block, r.text, r.replies);
    return r;
}

void Receive(State &state, const Options &options, QByteArrayView block, Result &out)
{
    receive(state, options, block, out.text, out.replies, &out);
}

Result Receive(State &state, const Options &options, QByteArrayView block)
{
    Result r;
    Receive(state, options, block, r);
    return r;
}

QByteArray Naws(int columns, int rows)
{
    if (columns <= 0 || rows <= 0)
        return {};
    const int c = std::min(columns, 65535), r = std::min(rows, 65535);
    const char size[4] = {char(c >> 8), char(c & 0xFF), char(r >> 8), char(r & 0xFF)};
    return subnegotiation(NAWS, QByteArrayView(size, 4));
}

quint32 MttsFlags(const Options &options)
{
    quint32 flags = 1 | 4 | 8 | 256;  // ANSI, UTF-8, 256 colours, true colour
    if (options.screenReader)
        flags |= 64;
    if (options.secure)
        flags |= 2048;
    return flags;
}

}
