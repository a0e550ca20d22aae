/*
 * Watches served files from a thread of its own. The thread starts in the constructor and reads
 * each file in turn until stop() is called. A read that finds the file missing, or with neither of
 * its two allowed contents, puts the path on a list guarded by a mutex. cut() and missing() copy
 * those lists under the same lock, so they can be called while the reads go on.
 */
#include "servedPageWatcher.h"

#include <QFile>

#include <chrono>

// reader is declared last, so the thread starts only after pages and the counters are built. The
// constructor spins until one full round is done.
ServedPageWatcher::ServedPageWatcher(QMap<QString, Page> watched)
    : pages(std::move(watched)), reader([this] { watch(); }) {
    while (roundsDone == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void ServedPageWatcher::stop() {
    stopping = true;
    if (reader.joinable()) reader.join();
}

QStringList ServedPageWatcher::cut() const {
    const std::lock_guard<std::mutex> lock(found);
    return cutPages;
}

QStringList ServedPageWatcher::missing() const {
    const std::lock_guard<std::mutex> lock(found);
    return missingPages;
}

void ServedPageWatcher::watch() {
    // A do-while, so one full round runs even when stop() comes at once, and the constructor's
    // wait ends.
    do {
        for (auto page = pages.cbegin(); page != pages.cend(); ++page) {
            QFile file(page.key());
            const bool opened = file.open(QIODevice::ReadOnly);
            const QByteArray content = opened ? file.readAll() : QByteArray();
            const std::lock_guard<std::mutex> lock(found);
            // A failed open counts as missing; a read with other content counts as cut.
            QStringList& noted = !opened ? missingPages : cutPages;
            if (opened && (content == page->before || content == page->after)) continue;
            // Each path goes on each list at most once, however many bad reads it had.
            if (!noted.contains(page.key())) noted << page.key();
        }
        ++roundsDone;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (!stopping);
}
