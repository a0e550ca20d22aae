#pragma once
// What a web server would serve while a mirror runs: a thread reads the served pages over
// and over (as a visitor would, a read now and then) until it is stopped, and notes every
// read that found a page cut (neither its old nor its new content) or missing.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <thread>

class ServedPageWatcher {
public:
    // The pages (paths of files) and the contents each may be read with.
    struct Page {
        QByteArray before, after;
    };
    // Returns once every page was read a first time: the reads go on while what follows runs.
    explicit ServedPageWatcher(QMap<QString, Page> pages);
    ~ServedPageWatcher() { stop(); }
    ServedPageWatcher(const ServedPageWatcher&) = delete;
    ServedPageWatcher& operator=(const ServedPageWatcher&) = delete;

    // Ends the reads; what they found stays.
    void stop();
    // The pages read cut (each once), and those read missing.
    QStringList cut() const;
    QStringList missing() const;

private:
    void watch();

    const QMap<QString, Page> pages;
    std::atomic<bool> stopping{false};
    std::atomic<int> roundsDone{0};
    mutable std::mutex found;
    QStringList cutPages, missingPages;
    std::thread reader;
};
