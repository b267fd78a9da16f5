#pragma once
#include "term/OutputModel.h"

#include <QTextCharFormat>
#include <QFont>
#include <QSize>
#include <QPointer>
#include <QWidget>
#include <vector>

class FindBar;
class SessionLog;
class QMdiSubWindow;
class QScrollBar;
class QShortcut;
class QTextDocument;
class QKeyEvent;
class QTextEdit;
class QTimer;

// The game output: the view with the newest text at the bottom, the scroll-back pane shown above it
// while the user has scrolled back, the scroll bar the program drives itself (its value is a character
// position).
//
// DisplayText changes the model of the view; the widget is brought up to date from the model at most
// once per frame (FlushView does it at once), so a flood costs an append per run, not a widget update.
// The widget holds only the newest screenful or so of the model, and the scroll-back pane only the
// stretch of its snapshot around the scroll bar's position: what nobody can see is never laid out.
class frmOutput : public QWidget {
    Q_OBJECT
public:
    // The output window, created inside the main window on first use.
    static frmOutput &Instance();
    static frmOutput *Existing();
    ~frmOutput() override;

    QMdiSubWindow *SubWindow() const { return m_sub; }

    // Placement of the window in twips within the main window's client area.
    double Top() const;
    double Left() const;
    double Width() const;
    double Height() const;
    void SetTop(double twips);
    void SetLeft(double twips);
    void SetWidth(double twips);
    void SetHeight(double twips);
    // 0 normal, 1 minimized, 2 maximized.
    int WindowState() const;
    void SetWindowState(int state);

    // The resize handling, run by the main window's layout.
    void SetOutPutForm();

    // The view as DisplayText leaves it.
    OutputModel &Model() { return m_model; }
    const OutputModel &Model() const { return m_model; }
    qsizetype ViewLength() const { return m_model.Length(); }
    // The view ends with a line end, or holds nothing.
    bool AtLineStart() const { return m_model.Length() == 0 || m_model.TextFrom(m_model.End() - 1) == QLatin1String("\n"); }
    // Status messages of the connection: in white at the end, bypassing triggers, trimming and the scroll bar.
    void WriteDirect(const QString &text);
    // "High Contrast": every colour too faint against its background (the view's black, or a run's
    // own) is drawn at the nearest readable one; the view is drawn again at once.
    static void SetHighContrast(bool on);
    static bool HighContrast();
    // The zoom: every stretch of the view and the pane is drawn again at the size.
    void SetTextSize(double points);
    // Gives the keyboard to the view itself, its caret on the newest line, for reading with the arrow
    // keys; any other way the view gets the focus hands it back to the input line.
    void FocusForReading();
    // The session log that gets what the view gains from now on, or null.
    void SetLog(SessionLog *log);
    // Brings the widget up to date with the model now.
    void FlushView();
    // Asks for the widget to be brought up to date with the next frame.
    void ScheduleView()
    {
        if (!m_viewScheduled)
            scheduleView();
    }
    // Characters the view holds before it is trimmed: the setting "Settings" / "OutputLimit", read when
    // the window loads and after the player sets it. It holds a number of characters, or of lines
    // with " lines" after the number.
    qsizetype OutputLimit() const { return m_outputLimit; }
    // The limit in lines, when it is one; else 0.
    qsizetype OutputLimitLines() const { return m_limitLines; }
    // Whether the view has grown past its limit, so that the next append trims it first.
    bool TrimDue() const { return m_limitLines > 0 ? m_model.LineCount() > m_limitLines : m_model.Length() > m_outputLimit; }
    // Characters kept by a trim: the same share of the limit as 8000 of 15000.
    qsizetype KeptAfterTrim() const;
    static qsizetype ReadOutputLimit();
    // The limit the setting holds in lines, or 0 when it holds characters or nothing valid.
    static qsizetype ReadOutputLimitLines();
    // Reads the setting again.
    void ApplyOutputLimit();
    // The scroll bar after an append: range to the view's length, value at the end, steps by length.
    // Like the text, it reaches the widget with the next frame (FlushView), and not at all while the
    // user has scrolled back.
    void FollowEnd();
    // Small and large steps of the scroll bar for a view length.
    static int SmallStep(qsizetype length);
    static int LargeStep(qsizetype length);

    QTextEdit *rtfOutPut = nullptr;
    QTextEdit *rtfScroll = nullptr;
    QScrollBar *vslRTF = nullptr;
    QWidget *linDivider = nullptr;  // between the scroll-back pane and the live view, while the pane shows

    // The find bar under the output, opened by Ctrl+F; it searches the scroll-back pane's snapshot
    // while the user has scrolled back, else the view.
    FindBar *findBar = nullptr;
    void OpenFind();
    // Opens the scroll-back pane at a match (absolute positions of the searched text) and highlights it;
    // a view that fits on one screen highlights it in place.
    void ShowMatch(qint64 position, qint64 length);

    // Copies the text selected in the scroll-back pane or the view; false when nothing is selected.
    bool CopySelection();

    // Whether an accessibility event (QAccessible::Event) of the object is held back now: the change
    // events of a view without the focus.
    bool holdsAccessibleEvent(const QObject *object, int type) const;

    void vslRTF_Change();
    // Key handling shared by the window and the view; true when the key is consumed.
    bool Form_KeyDown(int keyCode);
    bool Form_KeyPress();
    void Form_KeyUp(int keyCode);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    frmOutput();
    void Form_Load();
    void Form_Unload();
    void layoutChildren();
    void fillParent();
    void scheduleView();
    void fillDocument(QTextDocument *doc, const OutputModel &model, qint64 from, qint64 to);
    const QTextCharFormat &charFormat(const OutputModel &model, int index);
    void syncText();
    qint64 widgetReach();
    void applyFollow();
    void showPanePosition(qint64 position);
    bool viewShowsItAll();
    void showMatchHighlight();
    bool forwardToInputLine(const QKeyEvent *k);

    QMdiSubWindow *m_sub = nullptr;
    OutputModel m_model;
    OutputModel m_pane;  // the snapshot the scroll-back pane shows
    qint64 m_paneFrom = -1;  // the pane holds the snapshot's text from m_paneFrom to m_paneTo
    qint64 m_paneTo = -1;
    std::vector<QTextCharFormat> m_charFormats;  // by the model's format index
    quint64 m_charFormatsTable = 0;               // the model table they were made from
    std::vector<QTextCharFormat> m_otherCharFormats;  // the same for a snapshot's older table
    quint64 m_otherCharFormatsTable = 0;
    qsizetype m_outputLimit = 15000;
    qsizetype m_keptAfterTrim = 8000;
    qsizetype m_limitLines = 0;
    qsizetype m_keptLines = 0;
    bool m_viewScheduled = false;
    // widgetReach, and what it was worked out from
    qint64 m_reach = 0;
    QSize m_reachSize;
    QString m_reachFontName;
    QString m_reachFontSize;
    QFont m_reachViewFont;
    QTimer *m_viewTimer = nullptr;
    qint64 m_viewStart = 0;  // the widget holds the model's text from m_viewStart to m_viewEnd
    qint64 m_viewEnd = 0;
    qsizetype m_followLength = 0;  // the view's length at the last append, for the scroll bar
    bool m_followPending = false;
    bool m_unloaded = false;
    qint64 m_matchAt = -1;  // the match found last, while it is shown
    qint64 m_matchLength = 0;
    QShortcut *m_findKey = nullptr;
    bool m_forReading = false;  // the view has the keyboard for reading (FocusForReading)
    void feedLog();
    // Accessibility: what the views tell a screen reader while they have no focus.
    static void installQuietViews();
    void tellReaderOfFocus();
    void tellMatch(qint64 position);
    QPointer<SessionLog> m_log;
    qint64 m_loggedTo = 0;  // the model's text up to here has gone to the log
};
