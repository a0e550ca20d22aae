/*
 * Builds the farm's message boxes as dialogs: an icon on the left, then a column with the message,
 * a row of buttons and a copy hint. kqMessageBox has one or two buttons and an optional countdown
 * that accepts the box at zero; kqMessageBox4Buttons records which of up to four buttons was
 * pressed. A modal box runs exec() inside its constructor, so its result is ready once the
 * constructor returns. messageBoxCritical and messageBoxWarning first check whether a box can be
 * shown here, and otherwise send a one-line reason to the refusal log.
 */
#include "kqMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QThread>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <atomic>
#include <cstdio>

namespace {

// The message and the copy hint get the same stretch, so extra height is shared evenly between
// them, while the button row takes none.
constexpr int stretchFactor = 132;

void refusalToStandardError(const QString& why) { std::fprintf(stderr, "%s\n", qPrintable(why)); }

// An atomic function pointer, so a box refused on a worker thread can read it while another thread
// replaces it.
std::atomic<kqMessageBoxRefusalLog> refusalLog{refusalToStandardError};

// One expanding spacer on each side of the button row keeps the buttons centred.
QSpacerItem* buttonRowSpacer() { return new QSpacerItem(5, 5, QSizePolicy::Expanding, QSizePolicy::Minimum); }

QPushButton* rowButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setMinimumSize(130, 20);
    return button;
}

QLabel* iconLabel(int iconKind, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(standardIconPixmap(iconKind));
    return label;
}

QLabel* copyHintLabel(QWidget* parent) {
    auto* hint = new QLabel(parent);
    hint->setTextFormat(Qt::RichText);
    hint->setText(
        QStringLiteral("<font color=\"#666666\">Copy message text with CTRL-C (and paste in any other app "
                       "before this app is closed)</font>"));
    hint->setAlignment(Qt::AlignCenter);
    return hint;
}

void addShortcut(QDialog* dialog, const QKeySequence& keys, const std::function<void()>& slot) {
    auto* action = new QAction(dialog);
    action->setShortcut(keys);
    QObject::connect(action, &QAction::triggered, dialog, slot);
    dialog->addAction(action);
}

// Why a box cannot be shown here; empty when it can.
QString refusalReason() {
    const auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application) return QStringLiteral("there is no application");
    // A Qt message raised while the application is still being made (or taken down)
    // finds it without its platform and style.
    if (QCoreApplication::startingUp() || QCoreApplication::closingDown())
        return QStringLiteral("the application is not running");
    if (QThread::currentThread() != application->thread()) return QStringLiteral("asked for outside the GUI thread");
    return {};
}

bool refused(const QString& message) {
    const QString reason = refusalReason();
    if (reason.isEmpty()) return false;
    // Only the message's first line is logged, e.g. "Message box not shown (asked for outside the
    // GUI thread): Disk full".
    refusalLog.load()(QStringLiteral("Message box not shown (%1): %2").arg(reason, message.section(u'\n', 0, 0)));
    return true;
}

}  // namespace

// The icon size comes from the style's message-box metric; an unknown kind gives an empty pixmap,
// so the icon label stays blank.
QPixmap standardIconPixmap(int iconKind) {
    QStyle* style = QApplication::style();
    const int size = style->pixelMetric(QStyle::PM_MessageBoxIconSize);
    QStyle::StandardPixmap kind;
    switch (iconKind) {
    case kqmInformation: kind = QStyle::SP_MessageBoxInformation; break;
    case kqmWarning: kind = QStyle::SP_MessageBoxWarning; break;
    case kqmCritical: kind = QStyle::SP_MessageBoxCritical; break;
    case kqmQuestion: kind = QStyle::SP_MessageBoxQuestion; break;
    default: return QPixmap();
    }
    return style->standardIcon(kind).pixmap(size, size);
}

kqMessageBox::kqMessageBox(int iconKind, const QString& message, const QString& button1Text, int countdownSeconds,
                           const QString& button2Text, const bool& modal, bool centred, bool fixedFont)
    : QDialog(nullptr), button1Text(button1Text), countdown(countdownSeconds) {
    setMinimumSize(128, 64);
    setMaximumSize(1200, 1000);

    QString key1 = shortcutKey(button1Text);
    QString key2 = shortcutKey(button2Text);
    // When both buttons would get the same key, e.g. "OK" and "Open" both give "o", neither button
    // gets a shortcut.
    if (key1 == key2) key1 = key2 = QString();

    auto* outer = new QHBoxLayout(this);
    outer->addWidget(iconLabel(iconKind, this), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(7);
    column->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(column);

    // The line break adds a blank line under the message; copyToClipBoard copies the label's text,
    // line break included.
    messageLabel = new QLabel(message + u'\n', this);
    if (centred) messageLabel->setAlignment(Qt::AlignCenter);
    if (fixedFont) messageLabel->setFont(QFont(QStringLiteral("Courier")));
    column->addWidget(messageLabel, stretchFactor);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(20);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addItem(buttonRowSpacer());
    button1 = rowButton(button1Text, this);
    button1->setFocus();
    buttons->addWidget(button1, 0, Qt::AlignCenter);
    connect(button1, &QPushButton::clicked, this, &kqMessageBox::Button1Pressed);
    if (!button2Text.isEmpty()) {
        button2 = rowButton(button2Text, this);
        buttons->addWidget(button2, 0, Qt::AlignCenter);
        connect(button2, &QPushButton::clicked, this, &kqMessageBox::Button2Pressed);
    }
    buttons->addItem(buttonRowSpacer());
    column->addLayout(buttons);
    column->addWidget(copyHintLabel(this), stretchFactor);

    outer->setSpacing(10);
    outer->setContentsMargins(10, 20, 25, 0);

    // A countdown of 0 or less starts no timer; otherwise the first number is shown at once,
    // before the first tick.
    if (countdown > 0) {
        countdownTimer = startTimer(1000);
        showCountdown();
    }

    if (!key1.isEmpty()) addShortcut(this, QKeySequence(key1), [this] { Button1Pressed(); });
    if (!key2.isEmpty()) addShortcut(this, QKeySequence(key2), [this] { Button2Pressed(); });
    // Ctrl+C copies the message text on every box, whatever the button shortcuts are.
    addShortcut(this, QKeySequence(tr("Ctrl+C")), [this] { copyToClipBoard(); });

    setModal(modal);
    // exec() blocks inside the constructor until the box closes, so callers read result() straight
    // after construction.
    if (modal) exec();
}

QString kqMessageBox::shortcutKey(const QString& buttonText) {
    if (buttonText.isEmpty()) return {};
    // A leading '&' is skipped: "&Retry" gives "r" and "No" gives "n"; a lone "&" gives "&".
    const qsizetype at = buttonText.startsWith(u'&') && buttonText.size() > 1 ? 1 : 0;
    return buttonText.mid(at, 1).toLower();
}

void kqMessageBox::copyToClipBoard() { QApplication::clipboard()->setText(messageLabel->text()); }

void kqMessageBox::Button1Pressed() { accept(); }

void kqMessageBox::Button2Pressed() { reject(); }

void kqMessageBox::timerEvent(QTimerEvent* event) {
    // Timers other than the countdown go to QDialog.
    if (event->timerId() != countdownTimer) return QDialog::timerEvent(event);
    --countdown;
    showCountdown();
    // For a countdown of 3, the ticks show 2, 1 and 0; at 0 the timer stops and the box is
    // accepted, as if button 1 had been pressed.
    if (countdown >= 1) return;
    killTimer(countdownTimer);
    countdownTimer = 0;
    accept();
}

void kqMessageBox::showCountdown() { button1->setText(button1Text + QStringLiteral("  (%1)").arg(countdown)); }

kqMessageBox4Buttons::kqMessageBox4Buttons(int iconKind, const QString& message, const QStringList& buttonTexts,
                                           const bool& modal)
    : QDialog(nullptr) {
    auto* outer = new QHBoxLayout(this);
    outer->addWidget(iconLabel(iconKind, this), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    outer->addLayout(column);
    messageLabel = new QLabel(message + u'\n', this);
    column->addWidget(messageLabel, stretchFactor);

    auto* buttons = new QHBoxLayout;
    buttons->addItem(buttonRowSpacer());
    using Slot = void (kqMessageBox4Buttons::*)();
    const Slot pressed[] = {&kqMessageBox4Buttons::Button1Pressed, &kqMessageBox4Buttons::Button2Pressed,
                            &kqMessageBox4Buttons::Button3Pressed, &kqMessageBox4Buttons::Button4Pressed};
    // Fewer than four texts give fewer buttons, and an empty text skips its slot but keeps the
    // numbering: {"A", "", "C"} gives buttons that report 1 and 3.
    for (int i = 0; i < 4 && i < buttonTexts.size(); ++i) {
        if (buttonTexts.at(i).isEmpty()) continue;
        QPushButton* button = rowButton(buttonTexts.at(i), this);
        connect(button, &QPushButton::clicked, this, pressed[i]);
        buttons->addWidget(button, 0, Qt::AlignCenter);
    }
    buttons->addItem(buttonRowSpacer());
    column->addLayout(buttons);
    column->addWidget(copyHintLabel(this), stretchFactor);
    addShortcut(this, QKeySequence(tr("Ctrl+C")), [this] { copyToClipBoard(); });

    setModal(modal);
    if (modal) exec();
}

void kqMessageBox4Buttons::copyToClipBoard() { QApplication::clipboard()->setText(messageLabel->text()); }

void kqMessageBox4Buttons::Button1Pressed() { press(1); }
void kqMessageBox4Buttons::Button2Pressed() { press(2); }
void kqMessageBox4Buttons::Button3Pressed() { press(3); }
void kqMessageBox4Buttons::Button4Pressed() { press(4); }

void kqMessageBox4Buttons::press(int button) {
    // pressedButton is set before accept(), so it can be read once exec() returns in the
    // constructor.
    pressedButton = button;
    accept();
}

bool messageBoxCritical(const QString& message, const QString& button1Text, const QString& button2Text,
                        bool fixedFont) {
    if (refused(message)) return false;
    const bool modal = true;
    // A critical box always counts down from 90 seconds and then accepts, which returns true as if
    // button 1 had been pressed; its text is centred unless a fixed font is asked for.
    kqMessageBox box(kqmCritical, message, button1Text, 90, button2Text, modal, !fixedFont, fixedFont);
    // A refused box also returns false, the same answer as pressing button 2.
    return box.result() == QDialog::Accepted;
}

bool messageBoxWarning(const QString& message, const QString& button1Text, int countdownSeconds,
                       const QString& button2Text, bool fixedFont) {
    if (refused(message)) return false;
    const bool modal = true;
    kqMessageBox box(kqmWarning, message, button1Text, countdownSeconds, button2Text, modal, !fixedFont, fixedFont);
    return box.result() == QDialog::Accepted;
}

// A null log restores the default, which writes to standard error.
void setMessageBoxRefusalLog(kqMessageBoxRefusalLog log) { refusalLog = log ? log : refusalToStandardError; }
