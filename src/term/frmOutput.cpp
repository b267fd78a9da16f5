#include "term/frmOutput.h"

#include "term/AccessibleEvents.h"

#include "app/ApplicationState.h"
#include "app/Twips.h"
#include "app/WindowOwner.h"
#include "app/WindowSlot.h"
#include "automation/KeyMacros.h"
#include "config/Contrast.h"
#include "config/Convert.h"
#include "config/MRegistry.h"
#include "config/OutputFont.h"
#include "net/Connection.h"
#include "net/Session.h"
#include "net/wskTCP.h"
#include "term/AccessibleEvents.h"
#include "term/Announcer.h"
#include "term/FindBar.h"
#include "term/GameText.h"
#include "term/Links.h"
#include "term/OutPutScroll.h"
#include "term/SessionLog.h"
#include "term/VirtualKey.h"
#include "term/frmInput.h"
#include "term/Zoom.h"

#include <QAccessible>
#include <QAction>
#include <QFontMetrics>
#include <QIcon>
#include <QPixmap>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <cmath>
#include <utility>

namespace {

constexpr double kScrollBarTwips = 255;
constexpr int kDividerPx = 3;  // the line between the scroll-back pane and the live view
constexpr qint64 kWidgetMin = 2048;  // characters of the model the widget holds at least
constexpr qint64 kWidgetMax = 32768;  // and at most
constexpr qint64 kPaneReach = 32768;  // characters the pane holds on either side of its position
constexpr qsizetype kDefaultLimit = 15000;
constexpr quint32 kWhite = RGB(255, 255, 255);
constexpr quint32 kViewBackground = RGB(0, 0, 0);  // the view's base colour (setupTextView)
bool s_highContrast = false;
const QString kApp = QStringLiteral("TWClient");


double fontSize()
{
    const auto v = Convert::ToNumber(App().OutputFontSize);
    return v && *v > 0 ? *v : 10.0;
}

void setupTextView(QTextEdit *view)
{
    view->setReadOnly(true);
    // Read-only, yet a caret the arrow keys move, for reading the text line by line.
    view->setTextInteractionFlags(view->textInteractionFlags() | Qt::TextSelectableByKeyboard);
    view->setUndoRedoEnabled(false);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFrameShape(QFrame::NoFrame);
    view->setLineWrapMode(QTextEdit::WidgetWidth);
    QPalette p = view->palette();
    p.setColor(QPalette::Base, Qt::black);
    p.setColor(QPalette::Text, Qt::white);
    view->setPalette(p);
    view->document()->setDocumentMargin(2);
}

}

frmOutput &frmOutput::Instance()
{
    if (!WindowSlot<frmOutput>()) {
        QMdiArea *area = WindowOwner::AreaForWindow();
        auto *w = new frmOutput;
        w->m_sub = area->addSubWindow(w);
        w->m_sub->setAttribute(Qt::WA_DeleteOnClose);
        w->m_sub->setWindowTitle(QStringLiteral("Game Window"));
        QPixmap blank(16, 16);  // no toolkit logo in the title bar
        blank.fill(Qt::transparent);
        w->m_sub->setWindowIcon(QIcon(blank));
        w->m_sub->show();
        w->Form_Load();
        // Made again later (by new text or the Game Window item): the place the frame's layout gives
        // it. At the frame's load, before the frame shows, the stored placement is applied instead.
        if (area->isVisible() && !area->window()->isMinimized())
            w->fillParent();
    }
    return *WindowSlot<frmOutput>();
}

frmOutput *frmOutput::Existing()
{
    return WindowSlot<frmOutput>();
}

frmOutput::frmOutput()
{
    WindowSlot<frmOutput>() = this;
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    setAutoFillBackground(true);

    rtfOutPut = new QTextEdit(this);
    rtfOutPut->setObjectName(QStringLiteral("rtfOutPut"));
    rtfOutPut->setAccessibleName(QStringLiteral("Game output"));
    setupTextView(rtfOutPut);
    rtfScroll = new QTextEdit(this);
    rtfScroll->setObjectName(QStringLiteral("rtfScroll"));
    rtfScroll->setAccessibleName(QStringLiteral("Scroll-back"));
    setupTextView(rtfScroll);
    linDivider = new QWidget(this);
    linDivider->setObjectName(QStringLiteral("linDivider"));
    QPalette grey = linDivider->palette();
    grey.setColor(QPalette::Window, QColor(160, 160, 160));
    linDivider->setPalette(grey);
    linDivider->setAutoFillBackground(true);
    linDivider->hide();
    vslRTF = new QScrollBar(Qt::Vertical, this);
    vslRTF->setObjectName(QStringLiteral("vslRTF"));
    findBar = new FindBar(this);
    findBar->SearchedText = [this]() -> const OutputModel & { return App().ScrolledBack ? m_pane : m_model; };
    findBar->StartPosition = [this] { return App().ScrolledBack ? m_pane.Start() + vslRTF->value() : m_model.End(); };
    connect(findBar, &FindBar::MatchFound, this, &frmOutput::ShowMatch);
    connect(findBar, &FindBar::MatchFound, this, &frmOutput::tellMatch);
    connect(findBar, &FindBar::Closed, this, [this] {
        m_matchAt = -1;
        rtfScroll->setExtraSelections({});
        rtfOutPut->setExtraSelections({});
        layoutChildren();
        if (frmInput *in = frmInput::Existing())
            in->FocusInput();
    });
    // The keyboard is in the input window, so the key belongs to the frame.
    m_findKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), WindowOwner::Frame() ? WindowOwner::Frame() : static_cast<QWidget *>(this));
    connect(m_findKey, &QShortcut::activated, this, &frmOutput::OpenFind);

    m_viewTimer = new QTimer(this);
    m_viewTimer->setSingleShot(true);
    m_viewTimer->setInterval(16);
    connect(m_viewTimer, &QTimer::timeout, this, &frmOutput::FlushView);
    ApplyOutputLimit();

    connect(vslRTF, &QScrollBar::valueChanged, this, &frmOutput::vslRTF_Change);

    installEventFilter(this);
    rtfOutPut->installEventFilter(this);
    rtfOutPut->viewport()->installEventFilter(this);
    rtfScroll->viewport()->installEventFilter(this);
    rtfOutPut->viewport()->setMouseTracking(true);
    rtfScroll->viewport()->setMouseTracking(true);
    installQuietViews();
}

frmOutput::~frmOutput()
{
    delete m_findKey;
    if (WindowSlot<frmOutput>() == this)
        WindowSlot<frmOutput>() = nullptr;
}

void frmOutput::Form_Load()
{
    ApplicationState &s = App();
    QFont f = rtfOutPut->font();
    f.setFamilies({OutputFont::Family(s.OutputFontName)});
    f.setPointSizeF(fontSize());
    rtfOutPut->setFont(f);
    rtfOutPut->setTextCursor(QTextCursor(rtfOutPut->document()));
    emit WindowOwner::Instance().GameWindowOpen(true);
    OutPutScroll::HookScrollPane(rtfScroll, true);
    {
        const QSignalBlocker block(vslRTF);
        vslRTF->setRange(0, 100);
        vslRTF->setValue(100);
        vslRTF->setPageStep(10);
        vslRTF->setSingleStep(1);
    }
    rtfScroll->hide();
    rtfScroll->move(rtfOutPut->pos());
    layoutChildren();
}

void frmOutput::closeEvent(QCloseEvent *event)
{
    if (!m_unloaded)
        Form_Unload();
    event->accept();
}

void frmOutput::Form_Unload()
{
    m_unloaded = true;
    if (!m_sub->window()->isMinimized()) {
        if (Top() < 0)
            SetTop(0);
        const std::pair<const char *, double> values[] = {{"gTop", Top()}, {"gLeft", Left()}, {"gWidth", Width()}, {"gHeight", Height()}};
        for (const auto &[key, value] : values)
            MRegistry::SaveSetting(kApp, QStringLiteral("Windows"), QString::fromLatin1(key), QString::number(float(value), 'g', 7));
    }
    emit WindowOwner::Instance().GameWindowOpen(false);
    OutPutScroll::HookScrollPane(rtfScroll, false);
    // The socket goes with its window: a connection ends as the user's Disconnect ends it, so the
    // panels, the menu and the toolbar say so.
    Session &session = Sessions::Current();
    Connection::tmrConnect(session).stop();
    Connection::tmrLog(session).stop();
    if (Connection::InUse(session))
        Globals::DisconnectFromMud();
    else
        session.Socket().Close();
}

bool frmOutput::CopySelection()
{
    QTextEdit *from = rtfScroll->isVisibleTo(this) && rtfScroll->textCursor().hasSelection() ? rtfScroll : rtfOutPut;
    if (!from->textCursor().hasSelection())
        return false;
    from->copy();
    return true;
}

double frmOutput::Top() const { return Twips::FromPixels(m_sub->y()); }
double frmOutput::Left() const { return Twips::FromPixels(m_sub->x()); }
double frmOutput::Width() const { return Twips::FromPixels(m_sub->width()); }
double frmOutput::Height() const { return Twips::FromPixels(m_sub->height()); }
void frmOutput::SetTop(double t) { m_sub->move(m_sub->x(), Twips::ToPixels(t)); }
void frmOutput::SetLeft(double t) { m_sub->move(Twips::ToPixels(t), m_sub->y()); }
void frmOutput::SetWidth(double t) { m_sub->resize(qMax(0, Twips::ToPixels(t)), m_sub->height()); }
void frmOutput::SetHeight(double t) { m_sub->resize(m_sub->width(), qMax(0, Twips::ToPixels(t))); }

int frmOutput::WindowState() const
{
    if (m_sub->isMinimized())
        return 1;
    if (m_sub->isMaximized())
        return 2;
    return 0;
}

void frmOutput::SetWindowState(int state)
{
    switch (state) {
    case 1: m_sub->showMinimized(); break;
    case 2: m_sub->showMaximized(); break;
    case 0: m_sub->showNormal(); break;
    default: break;
    }
}

void frmOutput::SetOutPutForm()
{
    if (m_sub->window()->isMinimized() || !App().LayoutReady)
        return;
    if (WindowState() == 0)
        fillParent();
    layoutChildren();
}

// The frame's client area less the input line along its bottom.
void frmOutput::fillParent()
{
    const QRect area = m_sub->mdiArea()->contentsRect();
    const int inputHeight = frmInput::Existing() ? frmInput::Existing()->HeightPx() : 0;
    m_sub->setGeometry(0, 0, area.width(), qMax(0, area.height() - inputHeight));
}

void frmOutput::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
    // A larger view must hold more of the model: it is brought up to date at once, not with the next text.
    ScheduleView();
}

void frmOutput::layoutChildren()
{
    const int w = width();
    int h = height();
    if (findBar->isVisibleTo(this)) {
        const int barHeight = qMin(h, findBar->sizeHint().height());
        h -= barHeight;
        findBar->setGeometry(0, h, w, barHeight);
    }
    const int bar = Twips::ToPixels(kScrollBarTwips);
    const int viewWidth = qMax(0, w - bar);
    if (rtfScroll->isVisibleTo(this)) {
        // The pane's last pixels are a divider, so the snapshot does not seem to run on into the view.
        const int paneHeight = h * 3 / 5;
        const int divider = qMin(paneHeight, kDividerPx);
        rtfScroll->setGeometry(0, 0, viewWidth, paneHeight - divider);
        linDivider->setGeometry(0, paneHeight - divider, viewWidth, divider);
        linDivider->show();
        rtfOutPut->setGeometry(0, paneHeight, viewWidth, h - paneHeight);
    } else {
        linDivider->hide();
        rtfOutPut->setGeometry(0, 0, viewWidth, h);
    }
    vslRTF->setGeometry(viewWidth, 0, bar, h);
    // The view's caret stays at the end of its text, so the newest line shows.
    QScrollBar *own = rtfOutPut->verticalScrollBar();
    own->setValue(own->maximum());
}

void frmOutput::WriteDirect(const QString &text)
{
    GameText::Hear(Sessions::Current(), text);  // the client's own lines are read out as the game's are
    QString t = text;
    t.remove(u'\r');  // CR LF is one line break in the view
    m_model.Append(t, kWhite, App().OutputFontName, fontSize());
    feedLog();
    ScheduleView();
}

void frmOutput::FocusForReading()
{
    FlushView();
    // The caret starts on the newest line, where reading back begins.
    QTextCursor c = rtfOutPut->textCursor();
    c.movePosition(QTextCursor::End);
    c.movePosition(QTextCursor::StartOfBlock);
    rtfOutPut->setTextCursor(c);
    m_forReading = true;
    // The view has the keyboard before its window becomes active: a window gives it back to where
    // it was last, and the scroll-back pane, were that it, hands it on to the input line.
    rtfOutPut->setFocus(Qt::ShortcutFocusReason);
    if (m_sub && m_sub->mdiArea())
        m_sub->mdiArea()->setActiveSubWindow(m_sub);
    if (!rtfOutPut->hasFocus())
        rtfOutPut->setFocus(Qt::ShortcutFocusReason);
    tellReaderOfFocus();
}

void frmOutput::SetHighContrast(bool on)
{
    if (s_highContrast == on)
        return;
    s_highContrast = on;
    frmOutput *w = Existing();
    if (!w)
        return;
    // Every format is made again, and the view is filled again with them.
    frmOutput &o = *w;
    o.m_charFormats.clear();
    o.m_otherCharFormats.clear();
    o.rtfOutPut->document()->clear();
    o.m_viewStart = o.m_viewEnd = 0;
    o.ScheduleView();
}

void frmOutput::SetTextSize(double points)
{
    // All the text takes the size, not only what comes next: the view and the pane are laid out again.
    const bool reading = rtfOutPut->hasFocus();
    const qint64 caret = m_viewStart + rtfOutPut->textCursor().position();
    m_model.SetFontSize(points);
    m_pane.SetFontSize(points);
    m_charFormats.clear();
    m_otherCharFormats.clear();
    rtfOutPut->document()->clear();
    m_viewStart = m_viewEnd = 0;
    FlushView();
    if (reading) {
        QTextCursor c(rtfOutPut->document());
        c.setPosition(int(qBound<qint64>(0, caret - m_viewStart, qint64(rtfOutPut->document()->characterCount() - 1))));
        rtfOutPut->setTextCursor(c);
    }
    if (App().ScrolledBack) {
        m_paneFrom = m_paneTo = -1;
        showPanePosition(m_pane.Start() + vslRTF->value());
    }
}

bool frmOutput::HighContrast()
{
    return s_highContrast;
}

void frmOutput::SetLog(SessionLog *log)
{
    m_log = log;
    m_loggedTo = m_model.End();
}

void frmOutput::feedLog()
{
    // Every append passes here before the next one can trim the model, so nothing shown is missed.
    SessionLog *log = m_log;
    if (!log)
        return;
    const qint64 from = std::max(m_loggedTo, m_model.Start());
    log->BeginRuns(m_model.ViewFrom(from));
    m_model.ForEachRun(from, m_model.End(), [&](QStringView text, int format) {
        const OutputFormat &f = m_model.Format(format);
        log->AddRun(text.size(), f.Colour, f.Style);
    });
    log->EndRuns();
    m_loggedTo = m_model.End();
}

namespace {
// The stored limit: a positive number of characters, or of lines with " lines" after it.
std::pair<qsizetype, bool> storedLimit()
{
    QString text = MRegistry::GetSetting(kApp, QStringLiteral("Settings"), QStringLiteral("OutputLimit"),
                                         QString::number(kDefaultLimit))
                       .trimmed();
    const bool lines = text.endsWith(QLatin1String(" lines"), Qt::CaseInsensitive);
    if (lines)
        text.chop(6);
    bool ok = false;
    const int limit = text.trimmed().toInt(&ok);
    if (!ok || limit <= 0)
        return {kDefaultLimit, false};
    return {limit, lines};
}
}

qsizetype frmOutput::ReadOutputLimit()
{
    const auto [limit, lines] = storedLimit();
    return lines ? kDefaultLimit : limit;
}

qsizetype frmOutput::ReadOutputLimitLines()
{
    const auto [limit, lines] = storedLimit();
    return lines ? limit : 0;
}

void frmOutput::ApplyOutputLimit()
{
    m_outputLimit = ReadOutputLimit();
    m_keptAfterTrim = qsizetype(qint64(m_outputLimit) * 8000 / 15000);
    m_limitLines = ReadOutputLimitLines();
    m_keptLines = qsizetype(qint64(m_limitLines) * 8000 / 15000);
    m_model.CountLines(m_limitLines > 0);
}

qsizetype frmOutput::KeptAfterTrim() const
{
    return m_limitLines > 0 ? m_model.LengthOfLastLines(m_keptLines) : m_keptAfterTrim;
}

void frmOutput::scheduleView()
{
    m_viewScheduled = true;
    m_viewTimer->start();
}

const QTextCharFormat &frmOutput::charFormat(const OutputModel &model, int index)
{
    // A snapshot is a copy of the model, so an index means the same format in both until the live
    // model drops unused formats at a trim; then each table has its own formats here.
    if (model.TableId() != m_charFormatsTable) {
        std::swap(m_charFormats, m_otherCharFormats);
        std::swap(m_charFormatsTable, m_otherCharFormatsTable);
        if (model.TableId() != m_charFormatsTable) {
            m_charFormats.clear();
            m_charFormatsTable = model.TableId();
        }
    }
    if (m_charFormats.size() < size_t(model.FormatCount())) {
        for (int i = int(m_charFormats.size()); i < model.FormatCount(); ++i) {
            const OutputFormat &f = model.Format(i);
            QTextCharFormat fmt;
            const OutputStyle &st = f.Style;
            // Judged against the run's own background where a modern server gave one.
            const quint32 background = (st.Attributes & OutputStyle::HasBackground) ? st.Background : kViewBackground;
            fmt.setForeground(Colours::ToQColor(s_highContrast ? Contrast::Readable(f.Colour, background) : f.Colour));
            fmt.setFontFamilies({OutputFont::Family(f.FontName)});
            fmt.setFontPointSize(f.FontSize);
            if (st.Attributes & OutputStyle::HasBackground)
                fmt.setBackground(Colours::ToQColor(st.Background));
            if (st.Attributes & OutputStyle::Bold)
                fmt.setFontWeight(QFont::Bold);
            if (st.Attributes & OutputStyle::Italic)
                fmt.setFontItalic(true);
            if (st.Attributes & OutputStyle::Underline)
                fmt.setFontUnderline(true);
            if (st.Attributes & OutputStyle::Strike)
                fmt.setFontStrikeOut(true);
            // A hyperlink is a link as an address in the text is: only what may be opened.
            if (!st.Link.isEmpty() && Links::MayOpen(st.Link)) {
                fmt.setAnchor(true);
                fmt.setAnchorHref(st.Link);
                fmt.setFontUnderline(true);
            }
            m_charFormats.push_back(fmt);
        }
    }
    return m_charFormats[size_t(index)];
}

void frmOutput::fillDocument(QTextDocument *doc, const OutputModel &model, qint64 from, qint64 to)
{
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    const int start = c.position();
    c.beginEditBlock();
    QString piece;
    model.ForEachRun(from, to, [&](QStringView text, int format) {
        piece.resize(0);
        piece.append(text);
        c.insertText(piece, charFormat(model, format));
    });
    Links::MarkLinks(doc, start);
    c.endEditBlock();
}

void frmOutput::FlushView()
{
    m_viewTimer->stop();
    m_viewScheduled = false;
    syncText();
    if (m_followPending)
        applyFollow();
}

void frmOutput::syncText()
{
    // The widget holds the model's newest lines: with the view kept at its end, they are all that can
    // be seen, and one enormous append costs no more than its visible tail. The start is a line start,
    // so the lines wrap as they would with everything before them.
    const qint64 end = m_model.End();
    qint64 start = m_model.Start();
    const qint64 reach = widgetReach();
    if (end - start > reach)
        start = m_model.LineStartBefore(end - reach, end - 2 * reach);
    if (start == m_viewStart && end == m_viewEnd)
        return;
    QTextDocument *doc = rtfOutPut->document();
    rtfOutPut->setUpdatesEnabled(false);
    if (start >= m_viewEnd || start < m_viewStart) {
        doc->clear();
        m_viewStart = m_viewEnd = start;
    } else if (start > m_viewStart) {
        QTextCursor c(doc);
        c.setPosition(0);
        c.setPosition(int(start - m_viewStart), QTextCursor::KeepAnchor);
        c.removeSelectedText();
        m_viewStart = start;
    }
    fillDocument(doc, m_model, m_viewEnd, end);
    m_viewEnd = end;
    if (!rtfOutPut->hasFocus()) {  // a reader's caret stays where it is reading
        QTextCursor atEnd(doc);
        atEnd.movePosition(QTextCursor::End);
        rtfOutPut->setTextCursor(atEnd);
    }
    rtfOutPut->setUpdatesEnabled(true);
    if (rtfOutPut->hasFocus()) {
        rtfOutPut->ensureCursorVisible();
        return;
    }
    QScrollBar *own = rtfOutPut->verticalScrollBar();
    own->setValue(own->maximum());
}

qint64 frmOutput::widgetReach()
{
    // Twice what a screen of the view can show, were every line filled to its width, in the smaller of
    // the view's font and the font new text comes in. Worked out again only when the view's size or
    // the font changes: it is asked for every frame of a flood.
    const QSize size = rtfOutPut->viewport()->size();
    const ApplicationState &s = App();
    if (m_reach > 0 && size == m_reachSize && s.OutputFontName == m_reachFontName &&
        s.OutputFontSize == m_reachFontSize && rtfOutPut->font() == m_reachViewFont)
        return m_reach;
    m_reachSize = size;
    m_reachFontName = s.OutputFontName;
    m_reachFontSize = s.OutputFontSize;
    m_reachViewFont = rtfOutPut->font();
    QFont current = rtfOutPut->font();
    current.setFamilies({OutputFont::Family(App().OutputFontName)});
    current.setPointSizeF(fontSize());
    const QFontMetrics a(rtfOutPut->font());
    const QFontMetrics b(current);
    const QSize area = rtfOutPut->viewport()->size();
    const qint64 lines = area.height() / qMax(1, qMin(a.lineSpacing(), b.lineSpacing())) + 1;
    const qint64 columns = area.width() / qMax(1, qMin(a.averageCharWidth(), b.averageCharWidth())) + 1;
    m_reach = qBound(kWidgetMin, 2 * lines * columns, kWidgetMax);
    return m_reach;
}

int frmOutput::SmallStep(qsizetype length)
{
    return length >= 501 ? int(std::nearbyint(double(length) / 50.0)) : 10;
}

int frmOutput::LargeStep(qsizetype length)
{
    return length >= 501 ? int(std::nearbyint(double(length) / 10.0)) : 100;
}

void frmOutput::FollowEnd()
{
    feedLog();
    m_followLength = qMin<qsizetype>(m_model.Length(), INT_MAX);
    m_followPending = true;
    ScheduleView();
}

void frmOutput::applyFollow()
{
    m_followPending = false;
    if (App().ScrolledBack)
        return;
    const int length = int(m_followLength);
    vslRTF->setMaximum(length);
    vslRTF->setValue(length);
    vslRTF->setSingleStep(SmallStep(length));
    vslRTF->setPageStep(LargeStep(length));
}

void frmOutput::vslRTF_Change()
{
    ApplicationState &s = App();
    if (vslRTF->value() == vslRTF->maximum()) {
        if (s.ScrolledBack || rtfScroll->isVisibleTo(this)) {
            s.ScrolledBack = false;
            rtfScroll->hide();
            rtfScroll->setExtraSelections({});
            m_matchAt = -1;
            rtfScroll->document()->clear();
            m_pane = OutputModel();
            m_paneFrom = m_paneTo = -1;
            layoutChildren();
        }
    } else if (!s.ScrolledBack) {
        // The user left the bottom: the scroll bar stays where the user put it, and the pane shows
        // the output as it is now.
        m_followPending = false;
        FlushView();
        if (viewShowsItAll()) {
            // Nothing is out of sight: a pane would show the same text twice.
            const QSignalBlocker block(vslRTF);
            vslRTF->setValue(vslRTF->maximum());
            return;
        }
        m_pane = m_model;
        m_paneFrom = m_paneTo = -1;
        rtfScroll->setFont(rtfOutPut->font());
        rtfScroll->show();
        layoutChildren();
        s.ScrolledBack = true;
    }
    if (s.ScrolledBack)
        showPanePosition(m_pane.Start() + vslRTF->value());
}

void frmOutput::showPanePosition(qint64 position)
{
    // The pane lays out only the stretch of the snapshot around the position, so a long scroll-back
    // opens at once; it moves its stretch when the position comes near either edge.
    position = qBound(m_pane.Start(), position, m_pane.End());
    const qint64 margin = kPaneReach / 4;
    const bool nearTop = position < m_paneFrom + margin && m_paneFrom > m_pane.Start();
    const bool nearEnd = position > m_paneTo - margin && m_paneTo < m_pane.End();
    if (m_paneFrom < 0 || nearTop || nearEnd) {
        const qint64 from = m_pane.LineStartBefore(position - kPaneReach, position - 2 * kPaneReach);
        const qint64 to = qMin(m_pane.End(), position + kPaneReach);
        OutPutScroll::ChangePane(rtfScroll, [&] {
            rtfScroll->document()->clear();
            fillDocument(rtfScroll->document(), m_pane, from, to);
        });
        m_paneFrom = from;
        m_paneTo = to;
    }
    QTextCursor c(rtfScroll->document());
    c.setPosition(qBound(0, int(position - m_paneFrom), rtfScroll->document()->characterCount() - 1));
    rtfScroll->setTextCursor(c);
    showMatchHighlight();
}

bool frmOutput::viewShowsItAll()
{
    return m_viewStart <= m_model.Start() && rtfOutPut->document()->size().height() <= rtfOutPut->viewport()->height();
}

void frmOutput::OpenFind()
{
    findBar->Open();
    layoutChildren();
}

void frmOutput::ShowMatch(qint64 position, qint64 length)
{
    FlushView();
    m_matchAt = position;
    m_matchLength = length;
    if (!App().ScrolledBack && viewShowsItAll()) {
        showMatchHighlight();
        return;
    }
    const OutputModel &searched = App().ScrolledBack ? m_pane : m_model;
    // Leaving the bottom takes the snapshot and opens the pane there.
    const int value = int(qBound<qint64>(0, position - searched.Start(), qint64(qMax(0, vslRTF->maximum() - 1))));
    vslRTF->setValue(value);
    if (App().ScrolledBack)
        showPanePosition(m_pane.Start() + value);
}

void frmOutput::showMatchHighlight()
{
    const bool inPane = App().ScrolledBack;
    QTextEdit *view = inPane ? rtfScroll : rtfOutPut;
    const qint64 from = inPane ? m_paneFrom : m_viewStart;
    const qint64 at = m_matchAt - from;
    QTextDocument *doc = view->document();
    if (m_matchAt < 0 || at < 0 || at + m_matchLength >= doc->characterCount()) {
        view->setExtraSelections({});
        return;
    }
    QTextEdit::ExtraSelection match;
    match.cursor = QTextCursor(doc);
    match.cursor.setPosition(int(at));
    match.cursor.setPosition(int(at + m_matchLength), QTextCursor::KeepAnchor);
    match.format.setBackground(QColor(255, 255, 0));
    match.format.setForeground(QColor(0, 0, 0));
    view->setExtraSelections({match});
}

bool frmOutput::Form_KeyDown(int keyCode)
{
    const bool chord = App().CtrlDown || App().AltDown;
    const bool ran = Macros::HandleMacroKey(keyCode);
    VirtualKey::TrackModifier(keyCode, true);
    // A macro on a chord or a paging key stands for the key alone.
    return ran && (chord || keyCode == 33 || keyCode == 34);
}

bool frmOutput::Form_KeyPress()
{
    return VirtualKey::TakeSwallowedKeyPress();
}

void frmOutput::Form_KeyUp(int keyCode)
{
    VirtualKey::TrackModifier(keyCode, false);
}

// Text typed while the view has the keyboard for reading, and Enter after it, are the player's
// command: they go to the input line, which takes the keyboard back. The keypad still moves from here.
bool frmOutput::forwardToInputLine(const QKeyEvent *k)
{
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::KeypadModifier))
        return false;
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    const bool typed = !k->text().isEmpty() && k->text().at(0).isPrint();
    frmInput *in = frmInput::Existing();
    if (!(enter || typed) || !in || !in->isEnabled())
        return false;
    in->FocusInput();
    QKeyEvent copy(k->type(), k->key(), k->modifiers(), k->nativeScanCode(), k->nativeVirtualKey(), k->nativeModifiers(),
                   k->text(), k->isAutoRepeat(), k->count());
    QCoreApplication::sendEvent(in->cboInput, &copy);
    return true;
}

bool frmOutput::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // A macro wins over the menu access key or the frame's shortcut of the same key.
        if ((watched == this || watched == rtfOutPut) && VirtualKey::RunsMacro(static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        if (watched != this && watched != rtfOutPut)
            break;
        auto *k = static_cast<QKeyEvent *>(event);
        if (watched == rtfOutPut && forwardToInputLine(k))
            return true;
        VirtualKey::TakeModifiers(k);
        bool consumed = Form_KeyDown(VirtualKey::FromKeyEvent(k));
        if (!k->text().isEmpty())
            consumed = Form_KeyPress() || consumed;
        if (consumed || Zoom::HandleKey(k))
            return true;
        break;
    }
    case QEvent::KeyRelease: {
        if (watched != this && watched != rtfOutPut)
            break;
        auto *k = static_cast<QKeyEvent *>(event);
        if (!k->isAutoRepeat())
            Form_KeyUp(VirtualKey::FromKeyEvent(k));
        break;
    }
    case QEvent::FocusIn:
        if (watched == rtfOutPut && !m_forReading) {
            // Nobody types into the view; the keyboard belongs to the input line. The key that moves
            // the focus here for reading (FocusForReading) is the exception.
            QMetaObject::invokeMethod(
                this, [this] { if (frmInput *in = frmInput::Existing(); in && !m_forReading) in->FocusInput(); },
                Qt::QueuedConnection);
        }
        break;
    case QEvent::FocusOut:
        // Reading ends when the keyboard goes elsewhere in the program, not for a menu or another window.
        if (watched == rtfOutPut) {
            const Qt::FocusReason r = static_cast<QFocusEvent *>(event)->reason();
            if (r != Qt::PopupFocusReason && r != Qt::ActiveWindowFocusReason)
                m_forReading = false;
        }
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        // An address in the text opens with a click: in the browser window, with Ctrl in the desktop's.
        if (watched == rtfOutPut->viewport() || watched == rtfScroll->viewport()) {
            auto *m = static_cast<QMouseEvent *>(event);
            QTextEdit *view = watched == rtfOutPut->viewport() ? rtfOutPut : rtfScroll;
            const QString address = Links::AddressAt(view, m->position().toPoint());
            if (event->type() == QEvent::MouseMove)
                view->viewport()->setCursor(address.isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
            else if (m->button() == Qt::LeftButton && !address.isEmpty() && !view->textCursor().hasSelection())
                Links::Open(address, m->modifiers() & Qt::ControlModifier);
        }
        break;
    case QEvent::Wheel:
        // The wheel over either view moves the program's own scroll bar.
        if (watched == rtfOutPut->viewport() || watched == rtfScroll->viewport()) {
            QCoreApplication::sendEvent(vslRTF, event);
            return true;
        }
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

// The views tell of every change: each line brings text inserts, caret moves, scroll-bar values and,
// once trimming starts, deletes, about nine events a line. A screen reader that gets a stream of
// events from a program treats it as a flood and drops the program's notifications, which are how
// lines are heard while the view has no focus; and it presents a view's own events only while the
// view has the focus. So while a view has no focus, its own change events are held back; the view
// that gets the focus is read as it is then.
void frmOutput::installQuietViews()
{
    static bool installed = false;
    if (std::exchange(installed, true))
        return;
    AccessibleEvents::Add([](QAccessibleEvent *event, const AccessibleEvents::Next &next) {
        const frmOutput *out = frmOutput::Existing();
        if (!(out && event->object() && out->holdsAccessibleEvent(event->object(), event->type())))
            next(event);
    });
}

// The sub-window tells of its own focus when it becomes active, which can come after the view's, and
// a screen reader then reads the window frame, not the view: the view's focus is told again after it.
void frmOutput::tellReaderOfFocus()
{
    QTimer::singleShot(0, this, [view = QPointer<QTextEdit>(rtfOutPut)] {
        if (view && view->hasFocus()) {
            QAccessibleEvent focus(view.data(), QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    });
}

// The line a find stopped at is said, since the keyboard stays in the find bar.
void frmOutput::tellMatch(qint64 position)
{
    const OutputModel &searched = App().ScrolledBack ? m_pane : m_model;
    const QString text = searched.Text();
    const qsizetype at = qBound<qsizetype>(0, qsizetype(position - searched.Start()), text.size());
    const qsizetype from = at > 0 ? text.lastIndexOf(u'\n', at - 1) + 1 : 0;
    qsizetype to = text.indexOf(u'\n', at);
    if (to < 0)
        to = text.size();
    Announcer::Say(text.mid(from, to - from));
}

bool frmOutput::holdsAccessibleEvent(const QObject *object, int type) const
{
    switch (type) {
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
    case QAccessible::TextCaretMoved:
    case QAccessible::TextSelectionChanged:
    case QAccessible::TextColumnChanged:
    case QAccessible::ValueChanged:
    case QAccessible::VisibleDataChanged:
    case QAccessible::SelectionAdd:
    case QAccessible::ScrollingStart:
    case QAccessible::ScrollingEnd:
        break;
    default: return false;  // focus, states and the tree itself always go out
    }
    if (!object->isWidgetType() || !rtfOutPut || !rtfScroll || !vslRTF)  // not while the window is made
        return false;
    const auto *w = static_cast<const QWidget *>(object);
    const bool reading = rtfOutPut->hasFocus() || rtfScroll->hasFocus();
    if (w == vslRTF)
        return !reading && !vslRTF->hasFocus();
    for (const QTextEdit *view : {rtfOutPut, rtfScroll})
        if (w == view || view->isAncestorOf(w))
            return !view->hasFocus();
    return false;
}
