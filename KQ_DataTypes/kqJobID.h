#pragma once
// Job identifiers: the 64-bit ID the farm server assigns, its parts, the 32-bit short
// ID of the client statistics, and the text forms shown to people.

#include <QString>
#include <QtGlobal>

namespace kqJ {

#pragma pack(push, 1)
// The eight bytes of a job ID (little-endian) seen as fields.
struct _IDDecomp {
    quint8 prefixCode;  // 0: no prefix letters; else the prefix letter code + 1
    quint8 suffix1;     // shown in the full form only
    quint8 suffix2;     // shown in the full form only
    quint32 number;     // / 10000: the serial; % 10000: the sub-number of the full form
    quint8 byte7;       // carried, never shown

    void fromID(quint64 id);
    quint64 toID() const;

    // "{" + three serial digits + prefix letters (or one blank) + "}", e.g. "{KT9a}".
    QString str() const;
    // Serial digits + prefix letters + "_" + two sub-number digits + suffix2 + suffix1.
    QString strFull() const;
};

// The 32-bit short job ID: prefix code in bits 0-7, serial in bits 8-31.
struct _IDShort {
    quint8 prefixCode;
    quint16 numberLow;
    quint8 numberHigh;

    void fromInt32(quint32 value);
    quint32 int32() const;
    void fromIDDecomp(_IDDecomp id);
    void fromID(const quint64& id);

    // The short form of the job ID with this prefix and serial.
    QString str() const;
};
#pragma pack(pop)

static_assert(sizeof(_IDDecomp) == 8 && sizeof(_IDShort) == 4);

QString ID2str(quint64 id);
QString ID2strFull(quint64 id);

}  // namespace kqJ
