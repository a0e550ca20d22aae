/*
 * Runs make_stats.py under python3 to write the statistics files of one kind into the object's
 * temporary folder, and reads back the values packed into each file for comparison.
 */
#include "kqStatsTestSupport.h"

#include "kqTestProcess.h"

#include <QFile>
#include <QJsonDocument>

StatsFiles::StatsFiles(const char* kind) {
    runProgram(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(KQ_SOURCE_DIR "/tests/storage/make_stats.py"), folder.path(), QString::fromLatin1(kind)});
}

QJsonValue StatsFiles::expected(const char* name) const {
    QFile file(path(name) + QStringLiteral(".json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    // A top-level array stays an array; anything else, including text that does not parse, is read
    // as an object.
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}
