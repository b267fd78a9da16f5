#include "term/WindowSize.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPointer>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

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
        view->viewport()->installEventFilter(this);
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
    const QFontMetrics metrics(view.font());
    const int margin = int(2 * view.document()->documentMargin());
    const int width = view.viewport()->width() - margin, height = view.viewport()->height() - margin;
    const int advance = metrics.horizontalAdvance(QLatin1Char('M')), line = metrics.lineSpacing();
    if (advance <= 0 || line <= 0 || width <= 0 || height <= 0)
        return QSize(0, 0);
    return QSize(width / advance, height / line);
}

void Watch(QTextEdit *view, std::function<void(QSize)> told)
{
    if (!view || view->findChild<QObject *>(kName, Qt::FindDirectChildrenOnly))
        return;
    new Watcher(view, std::move(told));
}

}
