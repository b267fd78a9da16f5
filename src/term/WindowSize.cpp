#include "term/WindowSize.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QFontMetrics>
#include <QPointer>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <cmath>
#include <utility>

namespace {
const QString kName = QStringLiteral("WindowSizeWatcher");

class Watcher : public QObject {
public:
    Watcher(QTextEdit *view, std::function<void(QSize)> told) : QObject(view), m_view(view), m_told(std::move(told))
    {
        setObjectName(kName);
        m_timer.setSingleShot(true);
        m_timer.setInterval(WindowSize::kSettleMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_view)
                m_told(WindowSize::InCharacters(*m_view));
        });
        // The area, not the view: the view shrinks while the scroll-back pane or the find bar is open.
        QWidget *area = view->parentWidget() ? view->parentWidget() : view->viewport();
        area->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            m_timer.start();  // again at every step of a drag
        return false;
    }

private:
    QPointer<QTextEdit> m_view;
    std::function<void(QSize)> m_told;
    QTimer m_timer;
};
}

namespace WindowSize {

QSize InCharacters(const QTextEdit &view)
{
    const QFontMetricsF metrics(view.font());
    const qreal margin = 2 * view.document()->documentMargin();
    // The view takes the area's whole height when nothing else is open beside it; its frame stays.
    const int frame = view.height() - view.viewport()->height();
    const int areaHeight = view.parentWidget() ? view.parentWidget()->height() : view.height();
    const qreal width = view.viewport()->width() - margin, height = areaHeight - frame - margin;
    const qreal advance = metrics.horizontalAdvance(QLatin1Char('M')), line = metrics.lineSpacing();
    if (advance <= 0 || line <= 0 || width <= 0 || height <= 0)
        return QSize(0, 0);
    // Rounded down: a server that fills the reported width must never see its lines wrapped.
    return QSize(int(std::floor(width / advance)), int(std::floor(height / line)));
}

void Watch(QTextEdit *view, std::function<void(QSize)> told)
{
    if (!view || view->findChild<QObject *>(kName, Qt::FindDirectChildrenOnly))
        return;
    new Watcher(view, std::move(told));
}

}
