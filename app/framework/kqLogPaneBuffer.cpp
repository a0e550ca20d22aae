/*
 * Gathers log lines under a mutex, up to a limit, until the pane takes them.
 */
#include "kqLogPaneBuffer.h"

#include <utility>

void _kqLogPaneBuffer::append(const QString& line) {
    if (!enabled) return;
    const QMutexLocker lock(&mutex);
    if (text.size() >= textLimit) return;
    text += line;
    text += u'\n';
}

QString _kqLogPaneBuffer::takeText() {
    const QMutexLocker lock(&mutex);
    return std::exchange(text, QString());
}
