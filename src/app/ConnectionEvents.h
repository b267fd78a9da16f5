#pragma once
#include <QObject>
#include <QString>

class Session;

// What the connection tells the frame, which connects to these signals: the connection knows no window.
class ConnectionEvents : public QObject {
    Q_OBJECT
public:
    static ConnectionEvents &Instance();

signals:
    // A session's connection is about to start: the game window is wanted.
    void Opening(Session *session);
    // The text of a status bar panel (1 the connection's state, 2 its connected time).
    void Panel(int panel, const QString &text);
    // Connected, closed or failed: the controls that follow the connection are to be set again.
    void StateChanged();
    // A status line for the game window, in white, past triggers and trimming.
    void Line(const QString &text);
    // The keyboard belongs to the input line now.
    void InputWanted();
    // The session's connection to the named MUD is made; its text follows.
    void Connected(Session *session, const QString &mudName);
    // The session's last line (its close or error line) has been written.
    void Ended(Session *session);
};
