#pragma once
#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

// What the desktop is asked to open, recorded by the toolkit's own handler hook.
class DesktopBrowser : public QObject {
    Q_OBJECT
public:
    // With answers false the desktop has no program for the addresses: the handler named is none of
    // this object's, so the toolkit reports that nothing opened them.
    explicit DesktopBrowser(bool answers = true)
    {
        for (const char *scheme : {"http", "https", "file", "javascript"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, answers ? "open" : "noProgram");
    }
    ~DesktopBrowser() override
    {
        for (const char *scheme : {"http", "https", "file", "javascript"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};
