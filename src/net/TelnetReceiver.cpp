#include "net/TelnetReceiver.h"

#include <cstring>

namespace TelnetReceiver {

namespace {
constexpr quint8 IAC = 255, SB = 250, SE = 240, WILL = 251, WONT = 252, DO = 253, DONT = 254;
constexpr quint8 ECHO = 1, TERMINAL_TYPE = 24, IS = 0;

// Options we agree to: TRANSMIT-BINARY, ECHO, TERMINAL-TYPE, MSP. Agreeing changes nothing else.
bool supported(quint8 option)
{
    return option == 0 || option == 1 || option == TERMINAL_TYPE || option == 90;
}

void negotiate(quint8 command, quint8 option, QByteArray &replies)
{
    quint8 answer;
    if (command == DO)
        answer = supported(option) ? WILL : WONT;
    else if (command == WILL)
        answer = supported(option) ? DO : DONT;
    else
        return;  // WONT and DONT need no answer
    const char reply[3] = {char(IAC), char(answer), char(option)};
    replies.append(reply, 3);
}

void appendLatin1(QString &text, const char *from, qsizetype length)
{
    if (length > 0)
        text.append(QLatin1StringView(from, length));
}
}

void Receive(State &state, QByteArrayView block, QString &text, QByteArray &replies)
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
                state.step = State::Data;  // GA, NOP, SE and the like are dropped
            }
            break;
        case State::Option:
            if (b == ECHO && (state.command == WILL || state.command == WONT))
                state.serverEchoes = state.command == WILL;
            negotiate(state.command, b, replies);
            state.step = State::Data;
            break;
        case State::SubOption:
            if (b == TERMINAL_TYPE) {
                static const char reply[] = {char(IAC), char(SB), char(TERMINAL_TYPE), char(IS),
                                             'D', 'E', 'C', '-', 'V', 'T', '1', '0', '0',
                                             char(IAC), char(SE)};
                replies.append(reply, sizeof reply);
            }
            state.step = State::SubSkip;
            break;
        case State::SubSkip:
            // The byte after the option (normally SEND) is skipped unchecked; the rest of the
            // subnegotiation passes as data, and its closing IAC SE is dropped as a command.
            state.step = State::Data;
            break;
        case State::Data: break;
        }
    }
}

Result Receive(State &state, QByteArrayView block)
{
    Result r;
    Receive(state, block, r.text, r.replies);
    return r;
}

}
