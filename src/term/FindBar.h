#pragma once
#include "term/Find.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class OutputModel;

// The find bar under the game output: a pattern, "Match case" and "regular expression" toggles, and
// "No match" when a search finds nothing. Enter and F3 find the next match upwards (older text),
// Shift+F3 back down, Escape closes the bar. Each find goes on from the last match; past the last one
// it goes round from the other end of the text and says so.
class FindBar : public QWidget {
    Q_OBJECT
public:
    explicit FindBar(QWidget *parent = nullptr);

    // The text searched, and where a new search starts (its end, or where the user is reading).
    std::function<const OutputModel &()> SearchedText;
    std::function<qint64()> StartPosition;

    QLineEdit *txtFind = nullptr;
    QCheckBox *chkCase = nullptr;
    QCheckBox *chkRegex = nullptr;
    QLabel *lblResult = nullptr;
    QPushButton *cmdUp = nullptr;
    QPushButton *cmdDown = nullptr;
    QPushButton *cmdClose = nullptr;

    // Shows the bar with the keyboard in its field, the pattern selected.
    void Open();
    void Close();
    // Finds the next match, round from the other end when none is left this way; false (and
    // "No match") when there is none at all.
    bool FindNext(bool upwards);

signals:
    void MatchFound(qint64 position, qint64 length);
    void Closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restart();
    qint64 m_from = -1;
    bool m_started = false;
};
