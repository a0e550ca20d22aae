#pragma once
// One typed parameter of the global configuration.

#include "kqString.h"

#include <QtGlobal>
#include <cmath>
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

    // The value in the range (compared with the low 32 bits of the limits).
    qint32 clampedInt(qint32 value) const;
    // The value in the range; NaN, which no range holds, gives the minimum.
    float clampedFloat(float value) const;
};
static_assert(std::is_trivially_copyable_v<_globalConfigParam> && std::is_standard_layout_v<_globalConfigParam>);

// The stored form of a float limit.
constexpr qint64 kqEncodeFloatLimit(float limit) { return qint64(qint32(limit * 1000000.0f)); }
inline float kqDecodeFloatLimit(qint64 stored) { return float(stored) / 1000000.0f; }

inline qint32 _globalConfigParam::clampedInt(qint32 value) const {
    if (value > qint32(maximum)) return qint32(maximum);
    if (value < qint32(minimum)) return qint32(minimum);
    return value;
}

inline float _globalConfigParam::clampedFloat(float value) const {
    const float upper = kqDecodeFloatLimit(maximum);
    if (value > upper) return upper;
    const float lower = kqDecodeFloatLimit(minimum);
    if (value < lower || std::isnan(value)) return lower;
    return value;
}
