/*
 * Builds the village once, on the first call to Rooms() or Items(), and hands out const references
 * to it from then on. makeRooms() writes down the rooms, then turns exits named by key into
 * indexes and joins them in both directions. Rooms refer to each other by position, so the list
 * must keep its order and size once the exits are joined. The direction functions read one table
 * or switch, while Reflow() wraps game text by what shows on screen, leaving colour codes out of
 * the width.
 */
#include "World.h"

#include <QHash>

#include <cctype>

namespace World {

namespace {
// The third text names the side opposite to the direction, because it is said where the traveller
// arrives.
struct DirectionWords {
    const char *name, *shortName, *from;
};
// Indexed by the value of Direction, so the rows must stay in the order of the enum.
constexpr DirectionWords kDirections[DirectionCount] = {
    {"north", "n", "the south"},       {"south", "s", "the north"},        {"east", "e", "the west"},
    {"west", "w", "the east"},         {"northeast", "ne", "the southwest"}, {"northwest", "nw", "the southeast"},
    {"southeast", "se", "the northwest"}, {"southwest", "sw", "the northeast"}, {"up", "u", "below"},
    {"down", "d", "above"},
};

QByteArray paintedWalls()
{
    QByteArray d = "Paint covers every wall of this long room, swatch beside swatch, each one labelled with\r\n"
                   "the words the old painters used to mix it:\r\n";
    for (const auto &[colour, forms] : AllColourForms()) {
        // The reset keeps the last swatch of the row before from colouring this label. The longest
        // names have seven letters, so padding to eight always leaves a gap.
        d += Ansi(Colour::Reset) + "  " + colour.leftJustified(8).toLatin1();
        // Each swatch is its own parameter text, shown in the colour that text selects.
        for (const QString &f : forms)
            d += Ansi(f.toLatin1().constData()) + ' ' + f.toLatin1();
        d += "\r\n";
    }
    // With no space after the reset this line does not count as indented, so Reflow() may wrap it,
    // unlike the swatch rows.
    d += Ansi(Colour::Reset) + "A brass plate by the door reads: \"Mixed by the Guild of Painters, every shade they knew.\"";
    return d;
}

// Today's colours: the 256-colour palette, true colour, backgrounds and the attributes.
QByteArray studioWalls()
{
    QByteArray d = "Canvases lean against every wall of this bright studio, painted in colours the old guild\r\n"
                   "never mixed:\r\n  palette ";
    // Every sixth entry from 16 to 226 gives 36 cells, each a space that shows only its
    // background.
    for (int i = 16; i < 232; i += 6)
        d += "\x1b[48;5;" + QByteArray::number(i) + "m ";
    d += "\x1b[0m\r\n  greys   ";
    // The 24 greys, 232 to 255, are drawn as foreground colours and so need a visible character.
    for (int i = 232; i < 256; ++i)
        d += "\x1b[38;5;" + QByteArray::number(i) + "m#";
    d += "\x1b[0m\r\n  sunset  ";
    // Green climbs from 40 to 250 while blue falls from 120 to 15, so both stay within 0 to 255
    // over the 36 steps.
    for (int i = 0; i < 36; ++i)
        d += "\x1b[38;2;255;" + QByteArray::number(40 + i * 6) + ";" + QByteArray::number(120 - i * 3) + "m=";
    d += "\x1b[0m\r\n  sea     ";
    // Here green runs from 60 to 200 and blue from 120 to 225. A longer row would need smaller
    // steps to stay below 256.
    for (int i = 0; i < 36; ++i)
        d += "\x1b[48;2;0;" + QByteArray::number(60 + i * 4) + ";" + QByteArray::number(120 + i * 3) + "m ";
    // Each attribute is ended by its own code, not by a full reset; 22 ends both bold and dim. The
    // last sample sets foreground and background to the same entry, 208.
    d += "\x1b[0m\r\n  grounds \x1b[30;47m black on white \x1b[0m \x1b[37;44m white on blue \x1b[0m"
         " \x1b[1;33;41m yellow on red \x1b[0m \x1b[97;100m on grey \x1b[0m\r\n"
         "  letters \x1b[1mbold\x1b[22m \x1b[2mdim\x1b[22m \x1b[3mitalic\x1b[23m \x1b[4munderlined\x1b[24m"
         " \x1b[9mstruck\x1b[29m \x1b[7mreversed\x1b[27m \x1b[38;5;208;48;5;208msame on same\x1b[0m\r\n"
         "A card on the easel reads: \"For screens of today.\"";
    return d;
}

// The order of work matters: the list is completed first, then the index over it, then the exits,
// and last the extras of single rooms, which are looked up through the same index.
QList<Room> makeRooms()
{
    // Exits are given one way here and joined both ways below.
    struct Link {
        const char *from;
        Direction d;
        const char *to;
    };
    const Link links[] = {
        {"square", North, "market"},   {"square", South, "bridge"},    {"square", East, "inn"},
        {"square", West, "garden"},    {"square", NorthEast, "tower"}, {"square", NorthWest, "library"},
        {"square", SouthEast, "stables"}, {"square", SouthWest, "fountain"}, {"inn", North, "kitchen"},
        {"inn", Up, "loft"},           {"tower", Up, "belfry"},        {"library", North, "gallery"},
        {"fountain", Down, "cellar"}, {"gallery", North, "studio"}, {"gallery", East, "maproom"},
    };
    auto room = [](const char *key, const char *name, QByteArray description, QStringList items = {},
                   QList<Sound> sounds = {}) {
        Room r;
        r.key = QLatin1String(key);
        r.name = QLatin1String(name);
        r.description = std::move(description);
        // Room gives its exits no starting value, and 0 would not do for "none" since it is the
        // index of the square.
        for (int &e : r.exits)
            e = -1;
        r.items = std::move(items);
        r.sounds = std::move(sounds);
        return r;
    };
    // The square must stay first, because StartRoom() returns 0. The other rooms may stand in any
    // order, as links find them by key.
    QList<Room> rooms = {
        room("square", "Village Square",
             "The heart of Tarnwyck: cobbles worn smooth by a thousand boots, an old well in the middle and\r\n"
             "lanes running off in every direction. A painted sign points north to the market."),
        room("market", "Market Street",
             "Stalls crowd both sides of the street under striped awnings. A baker shouts his prices and\r\n"
             "a girl sells apples from a barrow.",
             {"bread", "apple"}),
        room("bridge", "Old Bridge",
             "A humped stone bridge over the river Tarn. The water chatters over the stones far below.", {},
             {{false, "water.wav", 60}}),
        room("inn", "The Crooked Lantern",
             "A low, smoky common room with a fire at one end and a long bar at the other. Smells of\r\n"
             "cooking drift in from the kitchen to the north; a narrow stair climbs to the loft."),
        room("kitchen", "Inn Kitchen",
             "Pots bubble on a black iron range and a pie cools on the sill of the oven. The cook waves\r\n"
             "a ladle at you: help yourself to a pie if the smell is too much for you.",
             {"pie"}, {{false, "sizzle.wav", 50}}),
        room("loft", "Minstrels' Loft",
             "A gallery above the common room where a fiddler and a piper play for whoever will listen.", {},
             {{true, "tavern.mid", 70}}),
        room("garden", "Herb Garden",
             "Neat beds of thyme, sage and lavender behind a low wall. Bees drift from flower to flower.",
             {"flower"}),
        room("tower", "Foot of the Bell Tower",
             "A round stone tower rises over the square. A ladder leads up into the dark.", {"rope"}),
        room("belfry", "The Belfry",
             "Wind whistles through the louvres. The great bell hangs here; as you arrive it swings and\r\n"
             "booms over the roofs of the village.",
             {}, {{false, "bell.wav", 100}}),
        room("library", "Old Library",
             "Shelves of mouldering books reach the ceiling. A chime over the door tinkles as you come in.\r\n"
             "A doorway to the north opens on a room full of colour.",
             {"book", "candle"}, {{false, "chime.wav", 80}}),
        room("gallery", "The Painted Gallery", paintedWalls()),
        room("studio", "The Colour Studio", studioWalls()),
        room("maproom", "The Map Room",
             "Maps of the village hang on every wall. A notice by the door says that the village keeps\r\n"
             "its maps on the web as well:\r\n"
             "  The guide to Tarnwyck: {web}/\r\n"
             "  The sounds of the village: {web}/sounds/"),
        room("fountain", "Fountain Court",
             "A quiet court round a fountain carved like a leaping fish. Steps lead down beside it.", {"coin"},
             {{false, "water.wav", 80}}),
        room("stables", "Stables",
             "Horses shift and stamp in their stalls. The air smells of hay and leather.", {"horseshoe", "carrot"}),
        room("cellar", "Damp Cellar",
             "A cold vault under the court. Water drips from the ceiling and a rat watches you from a\r\n"
             "crack in the wall.",
             {"cheese"}),
    };
    QHash<QString, int> index;
    for (int i = 0; i < rooms.size(); ++i)
        index.insert(rooms[i].key, i);
    for (const Link &l : links) {
        // A key that is not in the index yields 0, the square, without any error, so the keys in
        // the links must match those of the rooms exactly.
        const int from = index.value(QLatin1String(l.from)), to = index.value(QLatin1String(l.to));
        rooms[from].exits[l.d] = to;
        // The way back is filled in from the same link: square, North, market sets exits[North] of
        // room 0 to 1 and exits[South] of room 1 to 0. A link must therefore not use a direction
        // already taken at either end, or it overwrites that exit.
        rooms[to].exits[Opposite(l.d)] = from;
    }
    // The reference stays good because no room is added to the list after this.
    Room &kitchen = rooms[index.value("kitchen")];
    kitchen.kitchen = true;
    // Two OSC 8 links that differ on purpose in form: the first ends its sequences with ESC and a
    // backslash, the second carries an id and ends them with BEL.
    rooms[index.value("maproom")].modernLines =
        "  A label you can click: \x1b]8;;{web}/\x1b\\the village map\x1b]8;;\x1b\\, and another:"
        " \x1b]8;id=bell;{web}/sounds/bell.wav\x07the bell\x1b]8;;\x07.";
    // The gallery's way back is painted too.
    rooms[index.value("gallery")].exitColours[South] = "1;5;33m";
    return rooms;
}
}

// The value indexes the table unchecked, so DirectionCount or a -1 from DirectionOf() must not be
// passed.
QString DirectionName(Direction d)
{
    return QLatin1String(kDirections[d].name);
}

// Applying it twice gives the direction back, which is what lets makeRooms() join both ends of a
// link. The default branch serves Down.
Direction Opposite(Direction d)
{
    switch (d) {
    case North: return South;
    case South: return North;
    case East: return West;
    case West: return East;
    case NorthEast: return SouthWest;
    case NorthWest: return SouthEast;
    case SouthEast: return NorthWest;
    case SouthWest: return NorthEast;
    case Up: return Down;
    default: return Up;
    }
}

// Compares the whole word and minds case, so "N" or "nor" gives -1. Any other result can be used
// as a Direction.
int DirectionOf(const QString &word)
{
    for (int d = 0; d < DirectionCount; ++d)
        if (word == QLatin1String(kDirections[d].name) || word == QLatin1String(kDirections[d].shortName))
            return d;
    return -1;
}

QString ArrivingFrom(Direction d)
{
    return QLatin1String(kDirections[d].from);
}

// The list is made on the first call and lives until the program ends, so references and indexes
// into it stay valid.
const QList<Room> &Rooms()
{
    static const QList<Room> rooms = makeRooms();
    return rooms;
}

int StartRoom()
{
    return 0;
}

// Things that cannot be eaten have an empty taste. The words here are the ones the rooms' item
// lists use.
const QList<Item> &Items()
{
    static const QList<Item> items = {
        {"bread", "a loaf of bread", true, "The crust crackles; it is still warm."},
        {"apple", "a red apple", true, "Crisp and sweet."},
        {"pie", "a steaming meat pie", true, "Gravy runs down your chin. Wonderful."},
        {"cheese", "a wedge of cheese", true, "Sharp and crumbly. The rat looks on with envy."},
        {"carrot", "a carrot", true, "Crunchy. The horses look at you reproachfully."},
        {"flower", "a sprig of lavender", false, {}},
        {"rope", "a coil of rope", false, {}},
        {"book", "a book of old songs", false, {}},
        {"candle", "a stub of candle", false, {}},
        {"coin", "a tarnished coin", false, {}},
        {"horseshoe", "a rusty horseshoe", false, {}},
    };
    return items;
}

// The match is exact, including case. The pointer leads into the list kept by Items(), so the
// caller must not delete it.
const Item *FindItem(const QString &word)
{
    for (const Item &i : Items())
        if (i.word == word)
            return &i;
    return nullptr;
}

// Nothing is added after the parameters, so they must bring their final letter, as in "1;36m".
QByteArray Ansi(const char *parameters)
{
    return QByteArray("\x1b[") + parameters;
}

namespace {
// Columns a piece of text takes on screen: escape sequences (ESC [ ... letter) take none.
int columnsOf(QByteArrayView text)
{
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\x1b') {
            // Steps over the character after ESC, then up to the first letter, and the loop's own
            // step passes that letter. For ESC "[1mab" only a and b are counted, giving 2. A
            // sequence cut off by the end of the text counts nothing.
            ++i;
            // The cast matters: isalpha is undefined for negative values, which bytes above 127
            // can have as plain char.
            while (i + 1 < text.size() && !std::isalpha(quint8(text[i + 1])))
                ++i;
            ++i;
            continue;
        }
        ++n;
    }
    return n;
}

// Looks past any number of leading colour codes, so a swatch row that starts with a reset and two
// spaces counts as indented. A line with nothing but codes does not.
bool indented(const QByteArray &line)
{
    qsizetype i = 0;
    while (i < line.size() && line[i] == '\x1b') {  // colour codes in front do not count
        while (i < line.size() && !std::isalpha(quint8(line[i])))
            ++i;
        ++i;
    }
    return i < line.size() && line[i] == ' ';
}
}

QByteArray Reflow(const QByteArray &text, int columns)
{
    if (columns <= 0)
        return text;
    QList<QByteArray> out;
    QByteArray line;
    // Counts visible columns, which is less than the length of the line once colour codes are in
    // it.
    int used = 0;
    auto endLine = [&] {
        if (!line.isEmpty())
            out << line;
        line.clear();
        used = 0;
    };
    for (const QByteArray &source : text.split('\n')) {
        const QByteArray l = source.endsWith('\r') ? source.chopped(1) : source;
        // Blank and indented lines close the paragraph before them and are copied whole, even when
        // wider than the window.
        if (indented(l) || l.trimmed().isEmpty()) {
            endLine();
            out << l;
            continue;
        }
        // The line being filled is carried over from one source line to the next, which joins a
        // paragraph. Runs of spaces yield empty words and shrink to one space.
        for (const QByteArray &word : l.split(' ')) {
            if (word.isEmpty())
                continue;
            const int w = columnsOf(word);
            // The 1 is the space before the word. With 10 columns and 5 used, a word of 4 just
            // fits and one of 5 starts a new line. A word wider than the window is not split; it
            // gets a line of its own.
            if (used > 0 && used + 1 + w > columns)
                endLine();
            // A colour code standing alone at the start leaves the count at 0, so the next word
            // follows it without a space.
            if (used > 0) {
                line += ' ';
                ++used;
            }
            line += word;
            used += w;
        }
    }
    endLine();
    return out.join("\r\n");
}

// The order here is the order of the gallery's rows. Only Black has a form without a prefix,
// "30m", and Grey has no "1;30m".
const QList<QPair<QString, QStringList>> &AllColourForms()
{
    static const QList<QPair<QString, QStringList>> forms = {
        {"White", {"0m", "1;37m", "0;1;37m", "1;5;37m"}},
        {"Black", {"30m", "0;30m", "0;0;30m", "0;5;30m"}},
        {"Grey", {"0;1;30m", "1;5;30m"}},
        {"LGrey", {"0;37m", "0;0;37m", "0;5;37m"}},
        {"LRed", {"0;31m", "0;0;31m", "0;5;31m"}},
        {"BRed", {"1;31m", "0;1;31m", "1;5;31m"}},
        {"LGreen", {"0;32m", "0;0;32m", "0;5;32m"}},
        {"BGreen", {"1;32m", "0;1;32m", "1;5;32m"}},
        {"Orange", {"0;33m", "0;0;33m", "0;5;33m"}},
        {"Yellow", {"1;33m", "0;1;33m", "1;5;33m"}},
        {"LBlue", {"0;34m", "0;0;34m", "0;5;34m"}},
        {"BBlue", {"1;34m", "0;1;34m", "1;5;34m"}},
        {"LPurple", {"0;35m", "0;0;35m", "0;5;35m"}},
        {"BPurple", {"1;35m", "0;1;35m", "1;5;35m"}},
        {"LCyan", {"0;36m", "0;0;36m", "0;5;36m"}},
        {"BCyan", {"1;36m", "0;1;36m", "1;5;36m"}},
    };
    return forms;
}

}
