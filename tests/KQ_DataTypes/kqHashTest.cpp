// The Park-Miller generator and the byte-sum hash.
#include "kqHash.h"

#include <gtest/gtest.h>

namespace {

TEST(Hash, ParkMillerCheckValue) {
    quint32 seed = 1;
    float last = 0;
    for (int i = 0; i < 10000; ++i) last = parkMillerStep(seed);
    EXPECT_EQ(seed, 1043618065u);  // the generator's published check value
    EXPECT_FLOAT_EQ(last, 1043618065.0f / 2147483648.0f);
}

TEST(Hash, ByteSum) {
    EXPECT_EQ(byteSumHash(nullptr, 0), 2147483647u);  // s = 0 steps to 2^31-1 and stays there

    // s = 0x0 * 1 + 1 * 2 + 2 * 3 = 8, then two steps: 8 x 16807^2 mod (2^31-1).
    const quint8 data[] = {1, 2, 3};
    EXPECT_EQ(byteSumHash(data, 3), quint32((8ull * 16807 * 16807) % 2147483647ull));

    // The weighted sum wraps in 32 bits before the steps.
    std::vector<quint8> large(70000, 0xFF);
    quint32 sum = 0;
    for (quint32 i = 0; i < large.size(); ++i) sum += i * 0xFFu;
    parkMillerStep(sum);
    parkMillerStep(sum);
    EXPECT_EQ(byteSumHash(large.data(), quint32(large.size())), sum);
}

}  // namespace
