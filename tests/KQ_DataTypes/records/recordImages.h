#pragma once
// Byte images of the farm's records, written by recordImages.py (Python struct at the
// record tables' offsets) into the build folder when the tests are built.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstring>
#include <ostream>
#include <gtest/gtest.h>
#include <type_traits>

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

inline QByteArray recordImage(const QString& name) {
    QFile file(QStringLiteral(KQ_RECORD_IMAGES "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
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
