#include "kqHash.h"

float parkMillerStep(quint32& seed) {
    // Schrage: 2^31-1 = 16807 x 127773 + 2836, so no product leaves 32 bits.
    constexpr quint32 schrageQ = 127773, schrageR = 2836;
    const quint32 high = seed / schrageQ, low = seed % schrageQ;
    seed = 16807u * low - schrageR * high;
    if (qint32(seed) <= 0) seed += 2147483647u;
    return float(seed) * (1.0f / 2147483648.0f);
}

quint32 byteSumHash(const quint8* data, quint32 byteCount) {
    quint32 sum = 0;  // wraps, as the farm's programs sum
    for (quint32 i = 0; i < byteCount; ++i) sum += i * data[i];
    parkMillerStep(sum);
    parkMillerStep(sum);
    return sum;
}
