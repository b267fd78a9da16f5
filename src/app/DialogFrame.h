#pragma once
#include "app/WindowSlot.h"

#include <QObject>
#include <functional>

class QWidget;

// What every dialog does the same way: it exists once, opens and closes through the dialog
// protocol, and runs its own load and unload handling once per opening. A window owns one as a
// member; the window itself stays a plain QWidget (no base class of ours), and the frame sees the
// window close through an event filter, so the window needs no closeEvent of its own.
//
// Use, for a window frmX:
//
//     class frmX : public QWidget {
//         Q_OBJECT
//     public:
//         static frmX &Instance() { return WindowInstance<frmX>(); }   // built on first use
//         static frmX *Existing() { return WindowSlot<frmX>(); }       // or null
//         void Open() { m_frame.Open(); }
//     private:
//         template <class W> friend W &WindowInstance();
//         frmX();
//         void Form_Load();
//         void Form_Unload();
//         DialogFrame m_frame{this, {.load = [this] { Form_Load(); }, .unload = [this] { Form_Unload(); }}};
//     };
//
//     frmX::frmX() : QWidget(DialogFrame::Owner(), Qt::Dialog) { ... build the controls ... }
//
// The frame puts the window into its slot when it is built and takes it out when it goes, before
// the window's QWidget part is torn down. Closing the window (close(), its title bar) unloads it;
// hiding it does not. A window on the frame does not refuse a close.
class DialogFrame : public QObject {
public:
    enum class Protocol {
        // Loading disables the main window; unloading enables it and raises the window once more.
        Dialog,
        // The same, except that whoever opens the window disables the main window, after it is shown.
        OpenerDisables,
        // The main window stays usable (the browser, sound and download windows).
        None,
    };

    struct Steps {
        Protocol protocol = Protocol::Dialog;
        // Form_Load: once per opening, after the main window was disabled, before the window shows.
        std::function<void()> load{};
        // Form_Unload: once per closing, before the main window comes back.
        std::function<void()> unload{};
        // Instead of enabling the main window, the turn goes elsewhere when this returns true (the
        // add dialog showing the "Muds" dialog again).
        std::function<bool()> handOn{};
        // After the main window came back and the window was raised (the trigger editor gives the
        // main window the focus).
        std::function<void()> closed{};
    };

    template <class W>
    DialogFrame(W *window, Steps steps) : m_window(window), m_steps(std::move(steps))
    {
        WindowSlot<W>() = window;
        m_leave = [window] {
            if (WindowSlot<W>() == window)
                WindowSlot<W>() = nullptr;
        };
        watch();
    }
    ~DialogFrame() override;

    // The window that owns the dialogs: the frame the shell set (WindowOwner), while it exists.
    static QWidget *Owner();

    // Opens the window: a new opening runs the protocol's loading step and the load handling; the
    // first opening places the window over the main window; then it is shown and raised.
    // Opening an open window only shows and raises it again.
    void Open();
    // Between an opening and the close that ends it; a hidden window may still be open.
    bool IsOpen() const { return m_open; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch();
    void unload();

    QWidget *m_window;
    Steps m_steps;
    std::function<void()> m_leave;
    bool m_open = false;
    bool m_placed = false;
};
