#pragma once
#include <QWidget>

class Inet;
class QLabel;
class QTextEdit;
class QTimer;

// The splash window: runs the loading stages at start-up and the saving stages at exit, one per tick
// of timerLoad, with a row of dots growing meanwhile. After loading it shows the main window and goes.
class frmStartUp : public QWidget {
    Q_OBJECT
public:
    // Builds the window as it loads; ShuttingDown tells whether it loads or saves.
    explicit frmStartUp(QWidget *parent = nullptr);

    void timerLoad_Timer();
    void timerFinished_Timer();

    bool IsUpdate = false;  // the update check found a newer version
    qint16 DotCount = 0;
    QString DotText;
    qint16 LoadStage = 1;

    QLabel *picMain;
    QTextEdit *rtbTitle;
    QLabel *lblLoading;
    QLabel *lblDots;
    QLabel *lblStatus;
    QLabel *lblUpdateText;
    QLabel *lblCurVersion;
    QLabel *lblYourVersion;
    QTimer *timerLoad;
    QTimer *timerFinished;
    Inet *inetVersion;

    // The stage after the last one of either sequence.
    static constexpr qint16 kFinalLoadStage = 5;
    static constexpr qint16 kFinalSaveStage = 4;

private:
    void Form_Load();
    void AdvanceDots();
    void RunLoadStage();
    void RunSaveStage();
};
