#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>

// Telnet on the receiving side, with no I/O of its own: a block of bytes goes in, the game text to keep
// and the replies to send come out. Each option keeps its state on each side (RFC 1143, the Q method),
// so an offer of what is in force already gets no answer and a server can switch an option off and on
// again as often as it needs; a command cut off by the end of a block is finished with the next block
// (and, for a modern server, the subnegotiation under way and how many terminal types were told).
namespace TelnetReceiver {

// One side of one option (RFC 1143): off, on, or waiting for the answer to our own request, with the
// queue bit set when the opposite was asked for meanwhile.
enum class Q : quint8 { No, Yes, WantNo, WantYes };
struct Side {
    Q q = Q::No;
    bool opposite = false;  // the queue bit
};

// Where the previous block left off inside a telnet command, and what the options are.
struct State {
    enum Step : quint8 { Data, Iac, Option, SubOption, SubSkip, SubData, SubDataIac } step = Data;
    quint8 command = 0;  // the WILL/WONT/DO/DONT waiting for its option
    quint8 subOption = 0;        // a modern server's subnegotiation: its option and bytes so far
    QByteArray sub;
    quint8 typesTold = 0;        // terminal-type answers given since the server last said DONT TTYPE
    bool gmcpHello = false;      // GMCP was agreed on this connection and the hello sent
    std::array<Side, 256> us{};   // options we perform (the server's DO and DONT)
    std::array<Side, 256> him{};  // options the server performs (its WILL and WONT)

    // The server echoes what is typed (it is asking for a password).
    bool ServerEchoes() const { return him[1].q == Q::Yes; }
    // We agreed to tell the window size.
    bool NawsAgreed() const { return us[31].q == Q::Yes; }
};

// What a server marked "Modern Server" is answered with. Without modern, the answers are the
// classic ones, byte for byte.
struct Options {
    bool modern = false;
    int columns = 0, rows = 0;   // the output view in characters; sent on agreeing to NAWS when both > 0
    bool screenReader = false;   // the screen-reader option is on
    bool secure = false;         // the connection is TLS
};

// A modern server's subnegotiation longer than this was never ended: it is abandoned, and what follows
// is read as the stream again.
constexpr qsizetype kMaxSubnegotiation = 1024;

struct Result {
    QString text;
    QByteArray replies;
    QList<qsizetype> promptEnds;  // positions in text where an EOR or GA ended a prompt (modern only)
    // Where in replies the answers that may be dropped lie (refusals and subnegotiation answers, which
    // a repeated request asks for again), as start and end pairs; the rest keeps both sides' options
    // in step and is never dropped.
    QList<qsizetype> droppable;
    // A modern server's GMCP messages, agreed, each as the bytes between IAC SB 201 and IAC SE; one
    // longer than Gmcp::kMaxMessage is cut just past it and the rest dropped.
    QList<QByteArray> gmcp;
};

// Scans one block: data bytes (and IAC IAC as one 255) are appended to text as one character per byte,
// telnet commands are removed and the answers appended to replies.
void Receive(State &state, QByteArrayView block, QString &text, QByteArray &replies);
// The same, with where the answers that may be dropped lie (as Result::droppable).
void Receive(State &state, QByteArrayView block, QString &text, QByteArray &replies, QList<qsizetype> &droppable);
Result Receive(State &state, QByteArrayView block);

// The same with options; prompt ends are positions in out.text, which the block's text is appended to.
void Receive(State &state, const Options &options, QByteArrayView block, Result &out);
Result Receive(State &state, const Options &options, QByteArrayView block);

// Our own request to switch an option on or off: himSide asks the server (DO or DONT), else we offer
// or withdraw (WILL or WONT). Appends the request to replies when one is due.
void Request(State &state, bool himSide, quint8 option, bool on, QByteArray &replies);

// The window size subnegotiation (IAC SB NAWS ...), empty when a size is not above zero.
QByteArray Naws(int columns, int rows);
// The MTTS flags that hold: ANSI 1, UTF-8 4, 256 colours 8, true colour 256, screen reader 64, TLS 2048.
quint32 MttsFlags(const Options &options);

}
