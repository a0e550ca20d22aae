#pragma once
// One typed parameter of the global configuration.

#include "kqString.h"

#include <QtGlobal>
#include <cstring>
#include <type_traits>

enum _globalConfigType : quint8 { gctBool = 0, gctText = 1, gctInt = 2, gctFloat = 3 };

// Only the value of the parameter's type is meaningful. Float limits are kept as the
// limit times 1,000,000, truncated to 32 bits (1000 is kept as 1,000,000,000).
struct _globalConfigParam {
    qint64 minimum;
    qint64 maximum;
    quint8 type;
    bool boolValue;
    _kqString<200> textValue;
    qint32 intValue;
    float floatValue;
    _kqString8_allSize<100> section;
    _kqString8_allSize<100> key;

    _globalConfigParam() { clear(); }
    void clear() { std::memset(static_cast<void*>(this), 0, sizeof *this); }
};
static_assert(std::is_trivially_copyable_v<_globalConfigParam> && std::is_standard_layout_v<_globalConfigParam>);

// The stored form of a float limit.
constexpr qint64 kqEncodeFloatLimit(float limit) { return qint64(qint32(limit * 1000000.0f)); }
inline float kqDecodeFloatLimit(qint64 stored) { return float(stored) / 1000000.0f; }
