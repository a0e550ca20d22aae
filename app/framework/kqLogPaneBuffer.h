#pragma once
// Text that a program's own log pane takes its lines from: the application object appends
// the formatted lines of levels 0 to 2 while the buffer is switched on. Lines come from
// any thread; the pane takes the text on its own.

#include <QMutex>
#include <QString>
#include <atomic>

class _kqLogPaneBuffer {
public:
    // The text stops growing at this many characters, until the pane takes it.
    static constexpr qsizetype textLimit = 15360;

    void setEnabled(bool on) { enabled = on; }
    bool isEnabled() const { return enabled; }

    // Appends the line and a line break, when switched on and the text is below the limit.
    void append(const QString& line);
    // The text so far; the buffer is empty afterwards.
    QString takeText();

private:
    std::atomic<bool> enabled{false};
    QMutex mutex;
    QString text;
};
