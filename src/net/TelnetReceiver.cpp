#include "net/TelnetReceiver.h"

#include "net/Gmcp.h"

#include <cstring>
#include <utility>

namespace TelnetReceiver {

namespace {
constexpr quint8 IAC = 255, SB = 250, SE = 240, WILL = 251, WONT = 252, DO = 253, DONT = 254, GA = 249, EOR_MARK = 239;
constexpr quint8 ECHO = 1, TERMINAL_TYPE = 24, IS = 0, SEND = 1;
constexpr quint8 EOR = 25, NAWS = 31, CHARSET = 42, COMPRESS2 = 86;
constexpr quint8 GMCP = Gmcp::kOption;
constexpr quint8 CHARSET_REQUEST = 1, CHARSET_ACCEPTED = 2, CHARSET_REJECTED = 3;

// Options we agree to: TRANSMIT-BINARY, ECHO, TERMINAL-TYPE, MSP. Agreeing changes nothing else.
bool supported(quint8 option)
{
    return option == 0 || option == ECHO || option == TERMINAL_TYPE || option == 90;
}

// A modern server is also agreed to: it may compress (WILL 86), learn the window size (DO 31), mark
// prompts (WILL 25) and agree on a character set (either way round). It is not offered our echo of
// its text (DO ECHO): the client shows what the server sends and echoes only what is typed.
bool agreed(quint8 command, quint8 option, const Options &o)
{
    if (!o.modern)
        return supported(option);
    if (command == WILL)
        return supported(option) || option == COMPRESS2 || option == EOR || option == CHARSET || option == GMCP;
    return (supported(option) && option != ECHO) || option == NAWS || option == CHARSET;
}

void send(QByteArray &replies, quint8 command, quint8 option)
{
    const char reply[3] = {char(IAC), char(command), char(option)};
    replies.append(reply, 3);
}

// A side switched on at the server's request.
void switchedOn(State &s, bool himSide, quint8 option, const Options &o, QByteArray &replies)
{
    if (!himSide && o.modern && option == NAWS)
        replies += Naws(o.columns, o.rows);  // the size goes with the agreement
    if (himSide && o.modern && option == GMCP && !s.gmcpHello) {
        s.gmcpHello = true;  // once per connection, however often the server switches it off and on
        replies += Gmcp::Hello();
    }
}

// A side switched off.
void switchedOff(State &s, bool himSide, quint8 option)
{
    if (!himSide && option == TERMINAL_TYPE)
        s.typesTold = 0;  // asked for again, the names start over
}

// Marks the replies added since from as droppable.
void markDroppable(QList<qsizetype> *droppable, qsizetype from, const QByteArray &replies)
{
    if (!droppable || replies.size() == from)
        return;
    if (!droppable->isEmpty() && droppable->last() == from)
        droppable->last() = replies.size();  // joins the one before
    else
        *droppable << from << replies.size();
}

// The server's WILL, WONT, DO or DONT, answered as RFC 1143 says. A refusal changes nothing on either
// side, so the refusal of a repeated request may be dropped.
void negotiate(State &s, quint8 command, quint8 option, const Options &o, QByteArray &replies,
               QList<qsizetype> *droppable)
{
    const bool himSide = command == WILL || command == WONT;
    const bool on = command == WILL || command == DO;
    Side &side = himSide ? s.him[option] : s.us[option];
    const quint8 yes = himSide ? DO : WILL, no = himSide ? DONT : WONT;
    if (!on && !himSide && option == TERMINAL_TYPE)
        s.typesTold = 0;  // DONT TTYPE starts the names over, whatever was agreed
    switch (side.q) {
    case Q::No:
        if (!on)
            return;  // off already
        if (agreed(command, option, o)) {
            side.q = Q::Yes;
            send(replies, yes, option);
            switchedOn(s, himSide, option, o, replies);
        } else {
            const qsizetype from = replies.size();
            send(replies, no, option);
            markDroppable(droppable, from, replies);
        }
        return;
    case Q::Yes:
        if (on)
            return;  // on already
        side.q = Q::No;
        send(replies, no, option);
        switchedOff(s, himSide, option);
        return;
    case Q::WantNo:
        if (!side.opposite) {
            side.q = Q::No;  // as we asked (a WILL or DO here answers wrongly, and is taken as a no)
            return;
        }
        side.opposite = false;
        if (on) {
            side.q = Q::Yes;  // an error of the server's, but the option is on
            switchedOn(s, himSide, option, o, replies);
        } else {
            side.q = Q::WantYes;  // off as asked, and on again as asked since
            send(replies, yes, option);
        }
        return;
    case Q::WantYes:
        if (!on) {
            side.q = Q::No;
            side.opposite = false;
            return;
        }
        if (!side.opposite) {
            side.q = Q::Yes;
            switchedOn(s, himSide, option, o, replies);
            return;
        }
        side.opposite = false;
        side.q = Q::WantNo;  // on as asked, and off again as asked since
        send(replies, no, option);
        return;
    }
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
void subnegotiated(State &s, const Options &o, QByteArray &replies)
{
    const QByteArray &b = s.sub;
    if (s.subOption == TERMINAL_TYPE && !b.isEmpty() && quint8(b[0]) == SEND) {
        // Client, terminal, then the MTTS flags, which stay the answer from then on.
        const quint8 n = s.typesTold < 2 ? s.typesTold++ : 2;
        const QByteArray name = n == 0 ? QByteArray("TWCLIENT") : n == 1 ? QByteArray("XTERM-256COLOR")
                                                                         : "MTTS " + QByteArray::number(MttsFlags(o));
        replies += subnegotiation(TERMINAL_TYPE, QByteArray(1, char(IS)) + name);
        return;
    }
    if (s.subOption == CHARSET && !b.isEmpty() && quint8(b[0]) == CHARSET_REQUEST) {
        // The text of a modern server is read as UTF-8 whatever is agreed; the answer only tells it so.
        QByteArray offer = b.sliced(1);
        if (offer.startsWith("[TTABLE]"))
            offer = offer.sliced(std::min<qsizetype>(offer.size(), 9));  // and its version byte
        bool utf8 = false;
        if (!offer.isEmpty()) {
            const char separator = offer[0];
            for (const QByteArray &name : offer.sliced(1).split(separator))
                utf8 = utf8 || name.trimmed().toUpper() == "UTF-8";
        }
        if (utf8)
            replies += subnegotiation(CHARSET, QByteArray(1, char(CHARSET_ACCEPTED)) + "UTF-8");
        else
            replies += subnegotiation(CHARSET, QByteArray(1, char(CHARSET_REJECTED)));
    }
}

// How much of a subnegotiation is kept: a GMCP message up to just past its largest size (so that
// the parser sees it is too long), any other up to kMaxSubnegotiation.
qsizetype subLimit(const State &s)
{
    return s.subOption == GMCP ? Gmcp::kMaxMessage + 1 : kMaxSubnegotiation;
}

void receive(State &state, const Options &o, QByteArrayView block, QString &text, QByteArray &replies,
             QList<qsizetype> *promptEnds, QList<qsizetype> *droppable, QList<QByteArray> *gmcp = nullptr)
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
                if (o.modern && promptEnds && (b == GA || b == EOR_MARK))
                    promptEnds->append(text.size());
                state.step = State::Data;  // GA, NOP, SE and the like are dropped
            }
            break;
        case State::Option:
            negotiate(state, state.command, b, o, replies, droppable);
            state.step = State::Data;
            break;
        case State::SubOption:
            if (o.modern) {
                // Read whole up to IAC SE, none of it shown.
                state.subOption = b;
                state.sub.clear();
                state.step = State::SubData;
                break;
            }
            if (b == TERMINAL_TYPE) {
                const qsizetype from = replies.size();
                replies.append(kClassicType, sizeof kClassicType);
                markDroppable(droppable, from, replies);
            }
            state.step = State::SubSkip;
            break;
        case State::SubSkip:
            // The byte after the option (normally SEND) is skipped unchecked; the rest of the
            // subnegotiation passes as data, and its closing IAC SE is dropped as a command.
            state.step = State::Data;
            break;
        case State::SubData:
            if (b == IAC) {
                state.step = State::SubDataIac;
            } else if (state.sub.size() < subLimit(state)) {
                state.sub.append(char(b));
            } else if (state.subOption == GMCP) {
                // Too long to keep: read to its end unkept, so that the text after it is the text again.
            } else {
                // Never ended: given up, and this byte is the stream's again.
                state.sub.clear();
                state.step = State::Data;
                --p;
            }
            break;
        case State::SubDataIac:
            if (b == IAC) {
                if (state.sub.size() < subLimit(state)) {
                    state.sub.append(char(b));
                    state.step = State::SubData;
                } else if (state.subOption == GMCP) {
                    state.step = State::SubData;
                } else {
                    state.sub.clear();
                    text.append(QChar(IAC));
                    state.step = State::Data;
                }
            } else if (b == SE) {
                if (state.subOption == GMCP) {
                    if (gmcp && state.him[GMCP].q == Q::Yes)
                        gmcp->append(std::exchange(state.sub, QByteArray()));
                } else {
                    const qsizetype from = replies.size();
                    subnegotiated(state, o, replies);
                    markDroppable(droppable, from, replies);
                }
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
    receive(state, Options{}, block, text, replies, nullptr, nullptr);
}

void Receive(State &state, QByteArrayView block, QString &text, QByteArray &replies, QList<qsizetype> &droppable)
{
    receive(state, Options{}, block, text, replies, nullptr, &droppable);
}

Result Receive(State &state, QByteArrayView block)
{
    Result r;
    receive(state, Options{}, block, r.text, r.replies, nullptr, &r.droppable);
    return r;
}

void Receive(State &state, const Options &options, QByteArrayView block, Result &out)
{
    receive(state, options, block, out.text, out.replies, &out.promptEnds, &out.droppable, &out.gmcp);
}

Result Receive(State &state, const Options &options, QByteArrayView block)
{
    Result r;
    Receive(state, options, block, r);
    return r;
}

void Request(State &state, bool himSide, quint8 option, bool on, QByteArray &replies)
{
    Side &side = himSide ? state.him[option] : state.us[option];
    const quint8 yes = himSide ? DO : WILL, no = himSide ? DONT : WONT;
    switch (side.q) {
    case Q::No:
        if (on) {
            side.q = Q::WantYes;
            send(replies, yes, option);
        }
        return;
    case Q::Yes:
        if (!on) {
            side.q = Q::WantNo;
            send(replies, no, option);
            switchedOff(state, himSide, option);
        }
        return;
    case Q::WantNo:
        side.opposite = on;  // on: asked for again once the server lets it go
        return;
    case Q::WantYes:
        side.opposite = !on;
        return;
    }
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
