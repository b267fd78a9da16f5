#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QtGlobal>

// Telnet on the receiving side, with no I/O of its own: a block of bytes goes in, the game text to keep
// and the replies to send come out. Negotiation is answered on every request, with no memory of earlier
// ones; the only state kept is a command cut off by the end of a block, finished with the next block
// (and, for a modern server, the subnegotiation under way and how many terminal types were told).
namespace TelnetReceiver {

// Where the previous block left off inside a telnet command.
struct State {
    enum Step : quint8 { Data, Iac, Option, SubOption, SubSkip, SubData, SubDataIac } step = Data;
    quint8 command = 0;  // the WILL/WONT/DO/DONT waiting for its option
    bool serverEchoes = false;  // after WILL ECHO, until WONT ECHO: the server is asking for a password
    quint8 subOption = 0;        // a modern server's subnegotiation: its option and bytes so far
    bool subTooLong = false;
    QByteArray sub;
    quint8 typesTold = 0;        // terminal-type answers given on this connection
    bool nawsAgreed = false;     // a modern server asked for the window size (DO NAWS, until DONT)
};

// What a server marked "Modern Server" is answered with. Without modern, the answers are the
// classic ones, byte for byte.
struct Options {
    bool modern = false;
    int columns = 0, rows = 0;   // the output view in characters; sent on agreeing to NAWS when both > 0
    bool screenReader = false;   // the screen-reader option is on
    bool secure = false;         // the connection is TLS
};

constexpr qsizetype kMaxSubnegotiation = 1024;

struct Result {
    QString text;
    QByteArray replies;
    QList<qsizetype> promptEnds;  // positions in text where an EOR or GA ended a prompt (modern only)
    bool utf8Agreed = false;      // CHARSET: the server's offer of UTF-8 was accepted (modern only)
};

// Scans one block: data bytes (and IAC IAC as one 255) are appended to text as one character per byte,
// telnet commands are removed and the answers appended to replies.
void Receive(State &state, QByteArrayView block, QString &text, QByteArray &replies);
Result Receive(State &state, QByteArrayView block);

// The same with options; prompt ends are positions in out.text, which the block's text is appended to.
void Receive(State &state, const Options &options, QByteArrayView block, Result &out);
Result Receive(State &state, const Options &options, QByteArrayView block);

// The window size subnegotiation (IAC SB NAWS ...), empty when a size is not above zero.
QByteArray Naws(int columns, int rows);
// The MTTS flags that hold: ANSI 1, UTF-8 4, 256 colours 8, true colour 256, screen reader 64, TLS 2048.
quint32 MttsFlags(const Options &options);

}
