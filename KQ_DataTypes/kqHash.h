#pragma once
// The small hash the job records use on texts.

#include <QtGlobal>

// One step of the Park-Miller minimal standard generator (16807, modulus 2^31-1, by
// Schrage's method) on seed; returns seed x 2^-31.
float parkMillerStep(quint32& seed);

// The sum of i x data[i] in 32-bit arithmetic, then two generator steps: 1..2^31-1.
quint32 byteSumHash(const quint8* data, quint32 byteCount);
