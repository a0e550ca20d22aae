#pragma once
// The farm programs' message dialog: an icon, the message, one or two buttons with
// single-key shortcuts, an optional countdown that presses the first button by itself,
// and Ctrl+C to copy the message. messageBoxCritical and messageBoxWarning show it
// modally, on the GUI thread only.

#include <QDialog>
#include <QPixmap>
#include <QString>

class QLabel;
class QPushButton;

// Icon kinds of the dialogs; any other value shows no icon.
enum kqMessageIcon { kqmInformation = 1, kqmWarning = 2, kqmCritical = 3, kqmQuestion = 4 };

// The style's standard message-box icon of that kind at the style's message-box icon
// size; an empty pixmap for other kinds.
QPixmap standardIconPixmap(int iconKind);

class kqMessageBox : public QDialog {
    Q_OBJECT

public:
    // A modal box runs before the constructor returns; result() then tells Accepted
    // (button 1, its key, the countdown) from Rejected (button 2, its key).
    kqMessageBox(int iconKind, const QString& message, const QString& button1Text, int countdownSeconds,
                 const QString& button2Text, const bool& modal, bool centred, bool fixedFont);

    // The shortcut key of a button text: the character after a leading '&', else the
    // first character, in lower case; empty for an empty text.
    static QString shortcutKey(const QString& buttonText);

public slots:
    void copyToClipBoard();
    void Button1Pressed();
    void Button2Pressed();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void showCountdown();

    QLabel* messageLabel;
    QPushButton* button1;
    QPushButton* button2 = nullptr;
    QString button1Text;
    int countdown;
    int countdownTimer = 0;
};

// Four buttons, each closing the dialog with its number in pressedButton; buttons with
// an empty text are left out. Ctrl+C copies the message.
class kqMessageBox4Buttons : public QDialog {
    Q_OBJECT

public:
    kqMessageBox4Buttons(int iconKind, const QString& message, const QStringList& buttonTexts, const bool& modal);

    int pressedButton = 0;

public slots:
    void copyToClipBoard();
    void Button1Pressed();
    void Button2Pressed();
    void Button3Pressed();
    void Button4Pressed();

private:
    void press(int button);

    QLabel* messageLabel;
};

// Modal boxes of the GUI thread: true when the first button closed the box. Asked for
// on another thread, or without a QApplication, they show nothing, log why (see
// setMessageBoxRefusalLog) and give false.
bool messageBoxCritical(const QString& message, const QString& button1Text, const QString& button2Text = QString(),
                        bool fixedFont = false);
bool messageBoxWarning(const QString& message, const QString& button1Text, int countdownSeconds,
                       const QString& button2Text = QString(), bool fixedFont = false);

// Where a refused box is reported; standard error until the application object sets
// its log here. Must not open a box itself.
using kqMessageBoxRefusalLog = void (*)(const QString& why);
void setMessageBoxRefusalLog(kqMessageBoxRefusalLog log);
