#pragma once
// Path and name texts of a job: square-bracket variables, folders by number, and the
// sequence, shot and version parts of a name; and the two classes of job log entries.

#include "kqString.h"
#include "records/kqLogMessage.h"

#include <QString>

namespace kqJ {

// "[Camera]" and the other ten square-bracket variables become "<Camera>" and so on.
void replaceSquareBracketVariablesSub(_kqString<1000>& text);

// Folder number `no` after the root (counted from 1), `count` folders joined by "_".
QString getDirectoryNo(QString path, int no, int count);
// The path as passed, up to and including the "/" that ends folder no + count - 1.
QString getDirectoryUntilNo(QString path, int no, int count);

// Splits sequence, shot and version off a name. A prefix "none" leaves its output as
// it was; an empty prefix starts at the front of what is left.
void getSSV(QString name, _kqString<50>& sequence, _kqString<50>& shot, _kqString<50>& version,
            const QString& sequencePrefix, const QString& shotPrefix, const QString& versionPrefix,
            const QString& sequenceEnd, const QString& shotEnd, const QString& versionEnd, int sequenceLength,
            int shotLength);

// Log entries that close a client's segment, and those that carry a frame segment.
bool log_IsClientSegmentClosed(const _LogMessage& entry);
bool log_hasFrameSegment(const _LogMessage& entry);

}  // namespace kqJ
