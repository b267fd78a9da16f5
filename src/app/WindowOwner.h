#pragma once
#include <QObject>

class QMdiArea;
class QWidget;

// The frame as the windows below it see it, filled by the shell when it builds the frame: the owner
// of the dialogs and message boxes, the area that holds the game windows, and the signals by which
// the frame is told what it must show. Nothing here knows the frame's own class.
class WindowOwner : public QObject {
    Q_OBJECT
public:
    static WindowOwner &Instance();

    // The frame, or null while there is none.
    static QWidget *Frame();
    // The area inside the frame that holds the output and input windows, or null.
    static QMdiArea *ChildArea();
    // Where a game window is built: the frame's area, or while there is no frame a hidden area of
    // its own, so that what a connection still writes after the frame went is neither lost nor a crash.
    static QMdiArea *AreaForWindow();
    // The shell's part. The setting empties itself when the frame goes.
    static void SetFrame(QWidget *frame, QMdiArea *childArea);

signals:
    // The dialog protocol: the frame's children, toolbar and menus take input or refuse it.
    void FrameEnabled(bool enabled);
    // The output window opened (true) or unloaded (false).
    void GameWindowOpen(bool open);
    // A window closed (or a connection started or ended): the input line takes the focus back.
    // `closing` is the window going, which may still be the active one.
    void InputFocusWanted(QWidget *closing);
    // Text the player typed while a question had the keyboard, meant for the game: it goes into the
    // input line where the cursor stands.
    void TextForInputLine(const QString &text);

private:
    WindowOwner() = default;
};
