#pragma once
// _kqLogfile: one log file of a farm program. Lines may come from any thread; they are
// kept in memory until the file has a name, then written either at once (one write per
// line, on a descriptor opened for appending, so that several processes can share the
// file without their lines interleaving) or in blocks.
//
// A file that would grow past its size limit is moved aside to "<name>_old<ext>" (an
// older one of that name is replaced) and started anew. When another process has moved
// the shared file aside, the next write follows it to the new file.
//
// The file is created by its first write (or openDescriptor). Once open, it keeps one
// descriptor number for its whole life (a new file is put in place with dup2), so that
// the crash filter may write to it at any time.

#include <QByteArray>
#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <cstdint>

class _kqLogfile {
public:
    enum class Writing { Buffered, EveryLine };

    explicit _kqLogfile(int64_t sizeLimit, Writing writing = Writing::Buffered);
    ~_kqLogfile();  // writes what is buffered
    _kqLogfile(const _kqLogfile&) = delete;
    _kqLogfile& operator=(const _kqLogfile&) = delete;

    // Appends the text and, unless it ends with one, a line end ("\r\n"). Characters
    // above U+00FF become '?': the file is Latin-1.
    void addLog(const QString& text);

    // Names (or renames) the file; a native path or one with '\' separators. Buffered
    // lines follow into the file at the next write. The same name again changes nothing.
    void setLogFileName(const QString& path);
    QString logFileName() const;
    bool hasLogFileName() const;

    void setWriteEveryLine(bool everyLine);
    bool writesEveryLine() const;

    // Writes what is buffered; false when the file cannot be opened or written (the
    // lines then stay buffered, up to the size limit).
    bool flush();

    // The text not yet written, under the buffer's lock.
    QString bufferedText() const;

    // The descriptor of the open file, -1 before the first write.
    int descriptor() const;
    // Opens the named file (creating it) unless it is open; -1 when that fails.
    int openDescriptor();

    // The file a full one is moved to: "a/b.txt" -> "a/b_old.txt".
    static QString oldFileName(const QString& path);

private:
    bool flushLocked();
    bool keepNewestLocked();
    bool openLocked();
    bool followMovedFileLocked();
    void rotateIfFullLocked(int64_t incoming);

    mutable QMutex mutex;
    const int64_t sizeLimit;
    bool everyLine;
    QString name;
    QByteArray nativeName;
    QByteArray pending;
    int fd = -1;
    QElapsedTimer sinceWrite;  // invalid until the first write
};
