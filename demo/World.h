#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The rooms and things of the village of Tarnwyck: plain data and the words to reach it.
namespace World {

// The ten directions, in the order exits are listed.
enum Direction { North, South, East, West, NorthEast, NorthWest, SouthEast, SouthWest, Up, Down, DirectionCount };

QString DirectionName(Direction d);
Direction Opposite(Direction d);
// The direction of a typed word ("north", "n", "ne", "up"...); -1 when it is none.
int DirectionOf(const QString &word);
// Where someone who went in direction d comes from, as the room he arrives in says it: "the south",
// "above", "below".
QString ArrivingFrom(Direction d);

struct Sound {
    bool music = false;
    QString file;  // a file of Sounds::File
    int volume = 0;
};

struct Room {
    QString key;
    QString name;
    QByteArray description;   // game text, may hold colour codes; "{web}" stands for the game's web address
    QByteArray modernLines;   // shown after it to a client that speaks UTF-8 (today's conventions)
    int exits[DirectionCount];  // index into Rooms(), -1 for none
    QByteArray exitColours[DirectionCount];  // colour code of each exit in the exit line; empty: the usual
    QStringList items;        // what lies there at start
    QList<Sound> sounds;      // played on entering and looking
    bool kitchen = false;     // the cook's smells make players hungry here
};

struct Item {
    QString word;        // what players type
    QString shortText;   // "a loaf of bread"
    bool edible = false;
    QString taste;       // said when eaten
};

const QList<Room> &Rooms();
int StartRoom();
// The item a player means by a word; nullptr when there is none of that name.
const Item *FindItem(const QString &word);
const QList<Item> &Items();

// The colour codes the game uses, as parameter texts after ESC "[".
namespace Colour {
constexpr const char *Reset = "0m";
constexpr const char *Title = "1;36m";
constexpr const char *Exits = "0;33m";
constexpr const char *Things = "1;33m";
constexpr const char *People = "1;32m";
constexpr const char *Speech = "0;36m";
constexpr const char *Hunger = "0;31m";
constexpr const char *Notice = "1;35m";
}
QByteArray Ansi(const char *parameters);

// The text wrapped anew to a window of the given columns (colour codes take none): the lines of a
// paragraph are joined and broken at spaces; an indented line stays as it is. 0 leaves the text alone.
QByteArray Reflow(const QByteArray &text, int columns);

// Every parameter text the client's colour table knows, grouped by the colour it gives.
const QList<QPair<QString, QStringList>> &AllColourForms();

}
