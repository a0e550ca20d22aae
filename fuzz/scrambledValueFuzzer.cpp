// Scrambled configuration texts from outside. The first byte picks the mode:
// - even: the rest is a text handed to unscramblePassword in a fixed string of capacity
//   100, 200 or 1000 (picked by the second byte); a plain text must stay as it is, a
//   failure must leave the text as it was, a success must give a shorter text, with
//   nothing of the old text behind it, which scrambled again to the same length carries
//   the same check value (its CRC-32);
// - odd: the rest is a plain text, scrambled as the notes say (with padding picked by
//   the second byte), which must come back exactly.
#include "kqScrambledValue.h"
#include "kqString.h"
#include "scrambleFromNotes.h"

#include <cstdlib>
#include <cstring>

namespace {

template <int N>
void checkUnscramble(const char* bytes, int size) {
    _kqString8_allSize<N> text;
    text.append(bytes, size);
    const _kqString8_allSize<N> before = text;
    const bool tagged = text.length >= 4 && std::memcmp(text.chars, "kqCA", 4) == 0;
    const bool done = unscramblePassword(text);
    if (!tagged || !done) {
        if (done != !tagged || std::memcmp(&text, &before, sizeof text) != 0) std::abort();
        return;
    }
    if (text.length >= before.length) std::abort();
    for (int i = text.length; i <= N; ++i)
        if (text.chars[i] != 0) std::abort();
    const QByteArray plain(text.chars, text.length);
    const int workLength = 2 * (before.length - 4) / 3, leastBody = (plain.size() + 2) / 2 * 2;
    const QByteArray again = scrambledHere(plain, workLength - 4 - leastBody);
    const char* checkGroups = before.chars + before.length - 6;
    if (again.size() != before.length || std::memcmp(again.constData() + again.size() - 6, checkGroups, 6) != 0)
        std::abort();
}

void checkRoundTrip(const char* bytes, int size, int padding) {
    const QByteArray plain(bytes, size > 300 ? 300 : size);
    const QByteArray scrambled = scrambledHere(plain, 2 * padding);
    _kqString8_allSize<1000> text;
    text.append(scrambled.constData(), int(scrambled.size()));
    if (!unscramblePassword(text) || QByteArray(text.chars, text.length) != plain) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const char* rest = reinterpret_cast<const char*>(data + 2);
    const int restSize = int(size - 2 > 2000 ? 2000 : size - 2);
    if (data[0] & 1) {
        checkRoundTrip(rest, restSize, data[1] % 16);
        return 0;
    }
    switch (data[1] % 3) {
    case 0: checkUnscramble<100>(rest, restSize); break;
    case 1: checkUnscramble<200>(rest, restSize); break;
    default: checkUnscramble<1000>(rest, restSize); break;
    }
    return 0;
}
