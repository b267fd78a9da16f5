#pragma once
#include <QWidget>

class FileDownloader;
class QGroupBox;
class QLabel;
class QProgressBar;

// "Downloader": one per running transfer, with its progress; reports the transfer's errors. Not modal.
class frmDownload : public QWidget {
    Q_OBJECT
public:
    frmDownload();

    QGroupBox *Frame1 = nullptr;  // "Progress"
    QProgressBar *ProgressBar = nullptr;
    QLabel *Label1 = nullptr;  // the window's slot number, as decimal text
    FileDownloader *FileDownloader1 = nullptr;  // gone once the transfer has ended

    // Starts the transfer and returns at once; TransferEnded follows. The window stays open after an
    // error until the user closes it.
    void Transfer(const QString &url, const QString &destination);
    bool Running() const { return m_running; }
    bool Closed() const { return m_closed; }

    void FileDownloader1_DownloadErrors(const QString &strError);
    void FileDownloader1_DowloadComplete();
    void FileDownloader1_DownloadProgress(const QString &intPercent);
    void FileDownloader1_Finished();

signals:
    // The transfer is over, complete or not; the file is in place when it arrived.
    void TransferEnded();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Unload();
    void FreeSlot();

    bool m_running = false;
    bool m_closed = false;
};
