#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

// Telnet on the receiving side, with no I/O of its own: a block of bytes goes in, the game text to keep
// and the replies to send come out. Negotiation is answered on every request, with no memory of earlier
// ones; the only state kept is a command cut off by the end of a block, finished with the next block.
namespace TelnetReceiver {

// Where the previous block left off inside a telnet command.
struct State {
    enum Step : quint8 { Data, Iac, Option, SubOption, SubSkip } step = Data;
    quint8 command = 0;  // the WILL/WONT/DO/DONT waiting for its option
    bool serverEchoes = false;  // after WILL ECHO, until WONT ECHO: the server is asking for a password
};

// Scans one block: data bytes (and IAC IAC as one 255) are appended to text as one character per byte,
// telnet commands are removed and the answers appended to replies.
void Receive(State &state, QByteArrayView block, QString &text, QByteArray &replies);

struct Result {
    QString text;
    QByteArray replies;
};
Result Receive(State &state, QByteArrayView block);

}
