#pragma once
// Byte images of the farm's records written by recordImages.py (Python struct at the
// record tables' offsets), generated once per test process into a temporary folder.

#include "../kqTestProcess.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <memory>
#include <type_traits>

inline const QTemporaryDir& recordImageFolder() {
    static const std::unique_ptr<QTemporaryDir> folder = [] {
        auto made = std::make_unique<QTemporaryDir>();
        runProgram(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(KQ_SOURCE_DIR "/tests/KQ_DataTypes/records/recordImages.py"), made->path()});
        return made;
    }();
    return *folder;
}

inline QByteArray recordImage(const QString& name) {
    QFile file(recordImageFolder().filePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// The bytes of a record as it would travel.
template <class Record>
QByteArray bytesOf(const Record& record) {
    static_assert(std::is_trivially_copyable_v<Record>);
    return QByteArray(reinterpret_cast<const char*>(&record), sizeof record);
}

// A record made from an image (the image must be exactly the record's size).
template <class Record>
void fillFrom(Record& record, const QByteArray& image) {
    ASSERT_EQ(size_t(image.size()), sizeof record);
    std::memcpy(static_cast<void*>(&record), image.constData(), sizeof record);
}
