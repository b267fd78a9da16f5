/*
 * Turns a sound's URL into a file in the current MUD's sounds folder. A request passes from the
 * URL to a plain name, then to a full path, and joins a transfer already writing that path or
 * takes a slot and opens a window for a new one. Slot lists live in the shared ApplicationState,
 * while the running transfers and open windows are kept in two static lists here. Callers'
 * callbacks wait on the transfer's entry and run when it ends.
 */
#include "sound/DownLoad.h"

#include "app/ApplicationState.h"
#include "config/FileHandler.h"
#include "config/MRegistry.h"
#include "sound/FileDownloader.h"
#include "sound/frmDownload.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <algorithm>

namespace DownLoad {

qint64 SoundFileLimit()
{
    QString text = MRegistry::GetSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"),
                                         QStringLiteral("SoundFileLimit"), QStringLiteral("16"))
                       .trimmed();
    qint64 unit = 1024 * 1024;
    if (text.endsWith(QLatin1String("KB"), Qt::CaseInsensitive)) {
        unit = 1024;
        text.chop(2);
    } else if (text.endsWith(QLatin1String("MB"), Qt::CaseInsensitive)) {
        text.chop(2);
    }
    // The text must be a whole number once its suffix is gone: "512 KB" gives 512 * 1024 = 524288
    // bytes, while "1.5 MB" fails the conversion and yields the default.
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    // Up to a terabyte; nothing that overflows on the way to bytes.
    if (!ok || n <= 0 || n > (qint64(1) << 40) / unit)
        return kDefaultSoundFileLimit;
    return n * unit;
}

QString FileNameFromUrl(const QString &url)
{
    const qsizetype n = url.size() - 1;
    if (n < 1)
        return QString();
    if (!url.startsWith(u"http://") || url == u"http://")
        return QString();
    // The last character is never taken as the separator.
    qsizetype slash = -1;
    for (qsizetype i = n - 1; i >= 1; --i) {
        if (url[i] == u'/') {
            slash = i;
            break;
        }
    }
    if (slash < 0)
        return QString();
    const QString name = url.mid(slash + 1);
    // Starting one before the end means a trailing dot does not count: "boom.wav" passes, "boom."
    // does not.
    for (qsizetype i = name.size() - 2; i >= 0; --i) {
        if (name[i] == u'.')
            return name;
    }
    return QString();
}

QString SoundDestination(const QString &name)
{
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'\\') || name.contains(u'/') ||
        name.contains(u':') || QDir::isAbsolutePath(name))
        return QString();
    ApplicationState &a = App();
    if (a.CurrentMud < 0 || a.CurrentMud >= a.MudList.size())
        return QString();
    const QString mudFolder = FileHandler::MudFolder(a.CurrentMudEntry().Name);
    if (mudFolder.isEmpty())
        return QString();
    const QString folder = QDir::cleanPath(FileHandler::AppPath(QString(), mudFolder + QStringLiteral("/sounds")));
    const QString path = QDir::cleanPath(folder + u'/' + name);
    if (QFileInfo(path).absolutePath() != QFileInfo(folder).absoluteFilePath())
        return QString();
    // A link in the folder's place may not lead the file somewhere else.
    const QFileInfo existing(path);
    if (existing.isSymLink())
        return QString();
    // JoinSoundDownload compares these strings exactly, so every path must leave here in the same
    // cleaned, native form.
    return QDir::toNativeSeparators(path);
}

// Only picks the slot; the caller must mark it busy, or the next call can return the same one.
int TakeDownloadSlot()
{
    ApplicationState &a = App();
    if (a.DownloadSlotUsed.isEmpty()) {
        a.DownloadSlotUsed.append(0);
        a.DownloadWindows.append(nullptr);
    }
    a.DownloadWindows.resize(a.DownloadSlotUsed.size());
    a.DownloadSlotMax = qint16(std::clamp<qsizetype>(a.DownloadSlotMax, 0, a.DownloadSlotUsed.size() - 1));
    qint16 top = a.DownloadSlotMax;
    // With used flags 1,0,1,0,0 and a maximum of 4, top stops at 2, the lists shrink to three
    // entries and the loop below returns slot 1. Slot 0 is kept even when free.
    while (top > 0 && a.DownloadSlotUsed[top] != 1)
        --top;
    if (top < a.DownloadSlotMax) {
        a.DownloadSlotUsed.resize(top + 1);
        a.DownloadWindows.resize(top + 1);
        a.DownloadSlotMax = top;
    }
    for (qint16 i = 0; i <= a.DownloadSlotMax; ++i) {
        if (a.DownloadSlotUsed[i] == 0)
            return i;
    }
    if (a.DownloadSlotUsed.size() >= kDownloadSlots)
        return -1;
    a.DownloadSlotUsed.append(0);
    a.DownloadWindows.append(nullptr);
    a.DownloadSlotMax = qint16(a.DownloadSlotUsed.size() - 1);
    return a.DownloadSlotMax;
}

namespace {
// One transfer under way: its file, and who waits for its end.
struct Running {
    QString destination;
    std::vector<std::function<void()>> waiting;
};
QList<Running *> &running()
{
    static QList<Running *> list;
    return list;
}
// Every download window still open, its transfer running or over.
QList<QPointer<frmDownload>> &windows()
{
    static QList<QPointer<frmDownload>> list;
    return list;
}
}

int RunningDownloads()
{
    return int(running().size());
}

bool JoinSoundDownload(const QString &name, std::function<void()> ended)
{
    const QString destination = SoundDestination(name);
    if (destination.isEmpty())
        return false;
    // Matching is by full path, so the same file name under another MUD counts as a different
    // transfer.
    for (Running *r : std::as_const(running())) {
        if (r->destination == destination) {
            if (ended)
                r->waiting.push_back(std::move(ended));
            return true;
        }
    }
    return false;
}

void CloseDownloadWindows()
{
    // The shared list is emptied first, so nothing that closing a window sets off can change the
    // list being walked.
    const QList<QPointer<frmDownload>> open = std::exchange(windows(), {});
    for (const QPointer<frmDownload> &w : open) {
        if (w)
            w->close();
    }
}

bool StartSoundDownload(const QString &url, std::function<void()> ended)
{
    const QString name = FileNameFromUrl(url);
    if (name.isEmpty() || name.contains(u'\\') || name.contains(u'/') || name.contains(u':') || name == u"..")
        return false;
    const QString destination = SoundDestination(name);
    if (destination.isEmpty())
        return false;
    // The callback is passed as a copy because it is still needed below when there is no transfer
    // to join.
    if (JoinSoundDownload(name, ended))
        return true;

    ApplicationState &a = App();
    const int slot = TakeDownloadSlot();
    if (slot < 0)
        return false;
    auto *window = new frmDownload;
    windows().removeIf([](const QPointer<frmDownload> &w) { return w.isNull(); });
    windows().append(window);
    window->FileDownloader1->SizeLimit = SoundFileLimit();
    a.DownloadWindows[slot] = window;
    window->Label1->setText(QString::number(slot));
    a.DownloadSlotUsed[slot] = 1;

    auto *r = new Running{destination, {}};
    if (ended)
        r->waiting.push_back(std::move(ended));
    // Listed before Transfer is called, so an end reported during that call already finds its
    // entry.
    running().append(r);
    // Once, at the transfer's end or when the window goes without one.
    auto over = [r] {
        // The entry leaves the list before its callbacks run, so one that asks for the same file
        // again cannot join the ended transfer or grow the vector being walked.
        if (!running().removeOne(r))
            return;
        for (const auto &f : r->waiting)
            f();
        delete r;
    };
    QObject::connect(window, &frmDownload::TransferEnded, over);
    QObject::connect(window, &QObject::destroyed, over);
    window->show();
    window->Transfer(url, destination);
    return true;
}

}
