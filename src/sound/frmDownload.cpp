#include "sound/frmDownload.h"

#include "app/ApplicationState.h"
#include "app/Globals.h"
#include "app/Twips.h"
#include "sound/FileDownloader.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

frmDownload::frmDownload() : QWidget(nullptr, Qt::Window)
{
    setWindowTitle(QStringLiteral("Downloader"));
    resize(Twips::ToPixels(5025), Twips::ToPixels(1515));
    Frame1 = new QGroupBox(QStringLiteral("Progress"), this);
    ProgressBar = new QProgressBar(Frame1);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setAccessibleName(QStringLiteral("Progress"));
    // Never displayed; Form_Unload reads the slot number from its text.
    Label1 = new QLabel(this);
    Label1->hide();
    auto *inner = new QVBoxLayout(Frame1);
    inner->addWidget(ProgressBar);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(Frame1);

    FileDownloader1 = new FileDownloader(this);
    connect(FileDownloader1, &FileDownloader::DownloadErrors, this, &frmDownload::FileDownloader1_DownloadErrors);
    connect(FileDownloader1, &FileDownloader::DowloadComplete, this, &frmDownload::FileDownloader1_DowloadComplete);
    connect(FileDownloader1, &FileDownloader::DownloadProgress, this, &frmDownload::FileDownloader1_DownloadProgress);
    connect(FileDownloader1, &FileDownloader::Finished, this, &frmDownload::FileDownloader1_Finished);
}

void frmDownload::Transfer(const QString &url, const QString &destination)
{
    FileDownloader1->Cancel();
    ProgressBar->setValue(0);
    // What a screen reader reads with the window's caption when it opens.
    setAccessibleDescription(QStringLiteral("Downloading ") + QFileInfo(destination).fileName());
    // Set before Start, so an end signalled from inside Start is not overwritten.
    m_running = true;
    FileDownloader1->Start(url, destination, QString(), QString());
}

void frmDownload::FileDownloader1_Finished()
{
    m_running = false;
    // The slot is for a running transfer: a window left open after an error holds none.
    FreeSlot();
    emit TransferEnded();
    // Closed during the transfer: nothing of the window is in use any more.
    if (m_closed) {
        deleteLater();
        return;
    }
    // Left open after an error: the downloader is done with, and each holds a network thread, which
    // a server answering many sounds with errors would otherwise pile up.
    FileDownloader1->deleteLater();
    FileDownloader1 = nullptr;
}

void frmDownload::FileDownloader1_DownloadErrors(const QString &strError)
{
    // What a server answers never stops the game: the box is not modal, and one is enough.
    Globals::ShowErrorAside(strError, QStringLiteral("Error"));
    ProgressBar->setValue(0);
    FileDownloader1->Cancel();
}

void frmDownload::FileDownloader1_DowloadComplete()
{
    close();
}

void frmDownload::FileDownloader1_DownloadProgress(const QString &intPercent)
{
    // Text that is not a whole number reads as 0.
    ProgressBar->setValue(intPercent.toInt());
}

void frmDownload::closeEvent(QCloseEvent *event)
{
    // A second close must not free the slot again, as another window may hold it by then.
    if (!m_closed)
        Form_Unload();
    event->accept();
}

void frmDownload::FreeSlot()
{
    ApplicationState &a = App();
    bool ok = false;
    const int slot = Label1->text().toInt(&ok);
    // Another window may have the slot by now.
    if (ok && slot >= 0 && slot < a.DownloadSlotUsed.size() && a.DownloadWindows.value(slot) == this) {
        a.DownloadSlotUsed[slot] = 0;
        a.DownloadWindows[slot] = nullptr;
    }
}

void frmDownload::Form_Unload()
{
    m_closed = true;
    FreeSlot();
    // Closing the window gives the transfer up; its partial file goes.
    if (m_running && FileDownloader1)
        FileDownloader1->Cancel();
    else
        deleteLater();
}
