#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

// The game side of telnet: bytes from a player go in, whole command lines and the answers to send
// come out. No I/O here; the state carries cut sequences and half lines from one block to the next.
namespace Telnet {

constexpr char IAC = char(255), DONT = char(254), DO = char(253), WONT = char(252), WILL = char(251),
               SB = char(250), SE = char(240);
constexpr char TTYPE = char(24), MSP = char(90);
constexpr char TTYPE_IS = 0, TTYPE_SEND = 1;
// Today's options: compression, window size, end of record, character set.
constexpr char COMPRESS2 = char(86), NAWS = char(31), EOR = char(25), CHARSET = char(42);
constexpr char EOR_MARK = char(239);
constexpr char CHARSET_REQUEST = 1, CHARSET_ACCEPTED = 2, CHARSET_REJECTED = 3;
constexpr int kMaxTypes = 3;            // TTYPE answers asked for: client, terminal, MTTS flags

constexpr qsizetype kMaxLine = 256;     // characters of one command line
constexpr qsizetype kMaxSubneg = 64;    // bytes of one subnegotiation

// What the server asks for when a player connects: the terminal type and the window size; it offers
// sounds, compression, prompt marks and UTF-8. A client that refuses them all sees the game as before.
QByteArray Greeting();

struct State {
    enum Mode { Data, Command, Option, Subneg, SubnegCommand } mode = Data;
    char verb = 0;            // WILL, WONT, DO or DONT while its option is awaited
    bool afterCR = false;     // an LF or NUL right after a CR belongs to that line end
    bool tooLong = false;     // the line under way went past kMaxLine: the rest of it is dropped
    bool subnegTooLong = false;
    bool askedType = false;   // SB TTYPE SEND went out once
    bool modern = false;      // agreed to one of today's options: terminal types are asked in turn
    bool compressing = false; // the compressed stream was started
    bool charsetAsked = false;
    QList<QByteArray> types;  // the terminal types told so far
    QByteArray line;
    QByteArray subneg;
};

struct Line {
    QByteArray text;        // without its line end, control bytes dropped
    bool tooLong = false;   // went past kMaxLine; text then holds its start only
};

struct Result {
    QList<Line> lines;                // complete command lines, in order
    QByteArray replies;               // telnet answers to send
    QList<QByteArray> terminalTypes;  // names the client gave in SB TTYPE IS
    bool soundsOn = false, soundsOff = false;  // DO or DONT MSP
    bool typeRefused = false;                  // WONT TTYPE
    bool typesDone = false;                    // the last terminal type came (or the first, for an old client)
    qsizetype compressAt = -1;                 // replies from here on go out compressed
    QList<QPair<int, int>> windowSizes;        // columns and rows, in order
    bool eorOn = false, eorOff = false;        // DO or DONT EOR
    bool utf8 = false, utf8Refused = false;    // CHARSET ACCEPTED UTF-8, or REJECTED
};

// Feeds one block; the results of this block are appended to out.
void Feed(State &state, QByteArrayView bytes, Result &out);

}
