// The fixed-capacity strings without Qt: this file is built with kqString.h alone.
#include "kqRecord.h"
#include "kqString.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Builds a wide string of capacity 50 unless another one is given, for the ASCII texts of these
// tests.
template <int N = 50>
_kqString<N> wide(const char* ascii) {
    return _kqString<N>(ascii);
}

template <class S>
std::string text(const S& s) {
    // Embedded zeros are kept, because the loop runs to length and not to the first zero.
    std::string result;
    // Each unit is narrowed to a char, so the result is only meaningful for the ASCII texts used
    // here.
    for (int i = 0; i < s.length; ++i) result += char(s.data()[i]);
    return result;
}

// True when the terminator and everything after the text up to the end are zero.
template <class S>
bool zeroFrom(const S& s, int from) {
    // Runs up to capacity itself: data() holds capacity + 1 elements, the last one being the
    // terminator slot.
    for (int i = from; i <= S::capacity; ++i)
        if (s.data()[i] != 0) return false;
    return true;
}

TEST(FixedString, ConstructionCutsAtCapacityAndZeroesTheRest) {
    // A null pointer gives length 0, padding 0 and every element zero.
    _kqString<25> fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(fromNull.length, 0);
    EXPECT_EQ(fromNull.padding, 0);
    EXPECT_TRUE(zeroFrom(fromNull, 0));

    const std::string longText(600, 'x');
    _kqString<500> cut(longText.c_str());
    EXPECT_EQ(cut.length, 500);
    EXPECT_EQ(cut.units[500], 0);

    // 20 bytes are offered to a capacity of 15: "abcde" is the last part kept, and bytes 15 up to
    // the terminator are zero.
    _kqString8_allSize<15> bytes("0123456789abcdefghij");
    EXPECT_EQ(text(bytes), "0123456789abcde");
    EXPECT_TRUE(zeroFrom(bytes, 15));

    // A byte above 127 becomes the unit of the same value, not a sign-extended one.
    _kqString<10> accented("\xE9");
    EXPECT_EQ(accented.units[0], 0x00E9);
    // The single-char constructor gives one unit of value 0xE9, as the string constructor does.
    _kqString<10> single('\xE9');
    EXPECT_EQ(single.length, 1);
    EXPECT_EQ(single.units[0], 0x00E9);
    accented = "a\xE9";
    EXPECT_EQ(accented.units[1], 0x00E9);
}

TEST(FixedString, AssignmentFromNullDiffersBetweenTheForms) {
    _kqString<25> wideText("keep");
    // The wide form ignores a null pointer and keeps "keep", while the 8-bit form below becomes
    // empty.
    wideText = static_cast<const char*>(nullptr);
    EXPECT_EQ(text(wideText), "keep");

    _kqString8_allSize<25> byteText("gone");
    byteText = static_cast<const char*>(nullptr);
    EXPECT_TRUE(byteText.isEmpty());
    EXPECT_EQ(byteText.chars[0], 0);

    // Assignment leaves bytes after the new terminator; readers never look there.
    wideText = "ab";
    EXPECT_EQ(text(wideText), "ab");
    EXPECT_EQ(wideText.units[2], 0);
    // 'p' is the fourth letter of the old "keep", still in place behind the new terminator at
    // index 2.
    EXPECT_EQ(wideText.units[3], u'p');
    // zeroUnused clears everything from the terminator to the end of the buffer.
    wideText.zeroUnused();
    EXPECT_TRUE(zeroFrom(wideText, 2));
}

TEST(FixedString, ClearKeepsThePaddingWord) {
    _kqString<10> s("abc");
    s.padding = 7;
    // clear zeroes the length and every unit, the terminator included, but it does not touch the
    // padding field.
    s.clear();
    EXPECT_EQ(s.padding, 7);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_FALSE(s.hasData());
    EXPECT_TRUE(zeroFrom(s, 0));
}

TEST(FixedString, SetLengthAndUpdateLengthClampToCapacity) {
    _kqString<500> s("abcdef");
    // A negative length clamps to 0, and 900 clamps to the capacity of 500. Each time the
    // terminator is written at the new end.
    s.setLength(-3);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(s.units[0], 0);
    s.setLength(900);
    EXPECT_EQ(s.length, 500);
    EXPECT_EQ(s.units[500], 0);
    _kqString<500> shortened("abcdef");
    shortened.setLength(2);
    EXPECT_EQ(text(shortened), "ab");
    EXPECT_EQ(shortened.units[2], 0);
    shortened.setLength(4);  // the units in between keep what they held
    // setLength(2) had zeroed units[2], so the lengthened text now shows an embedded zero.
    EXPECT_EQ(text(shortened), std::string("ab\0d", 4));

    _kqString8_allSize<10> formatted;
    std::memcpy(formatted.chars, "12345", 5);
    // updateLength counts up to the first zero. This relies on the default-constructed buffer
    // being zero behind the five copied bytes, so the result is 5.
    formatted.updateLength();
    EXPECT_EQ(text(formatted), "12345");
    // Eleven bytes also cover the terminator slot at index 10. updateLength then stops at the
    // capacity of 10 and writes the zero itself.
    std::memset(formatted.chars, 'z', 11);  // no zero among the first N bytes
    formatted.updateLength();
    EXPECT_EQ(formatted.length, 10);
    EXPECT_EQ(formatted.chars[10], 0);

    _kqString8_allSize<10> arrived;  // as a record from the wire may hold it
    // The whole record is zeroed first. The length is then set to 0xFFFF, far above the capacity,
    // before clampLength brings it back to 10 and writes the terminator.
    kqZeroRecord(arrived);
    std::memset(arrived.chars, 'q', sizeof arrived.chars);
    arrived.length = 0xFFFF;
    arrived.clampLength();
    EXPECT_EQ(arrived.length, 10);
    EXPECT_EQ(arrived.chars[10], 0);

    _kqString<10> units;
    units.units[0] = u'\x263A';
    units.units[1] = u'!';
    // Any nonzero unit counts, 0x263A as well as '!', and the count stops at the zero in units[2].
    units.updateLength();
    EXPECT_EQ(units.length, 2);
}

TEST(FixedString, AppendStopsAtCapacity) {
    // 245 + 9 = 254 characters exceed 250, so only "_lock", 5 characters, fits.
    _kqString<250> lockName(std::string(245, 'n').c_str());
    lockName.append("_lock.txt");
    EXPECT_EQ(lockName.length, 250);
    EXPECT_EQ(text(lockName).substr(245), "_lock");

    _kqString<5> full("12345");
    // Every form of append adds nothing to a full string: text, units, units with a count and
    // another string.
    full.append("x").append(u"y").append(u"z", 1).append(wide("w"));
    EXPECT_EQ(text(full), "12345");

    _kqString<6> s("ab");
    // The unit text stops at its embedded zero, so only "cd" is added. A count of 0 and a null
    // pointer add nothing.
    s.append(u"cd\0ef").append(u"xyz", 0).append(static_cast<const char*>(nullptr));
    EXPECT_EQ(text(s), "abcd");
    // Four units are offered, but with capacity 6 only "ef" fits.
    s.append(u"efgh", 4);
    EXPECT_EQ(text(s), "abcdef");

    _kqString8_allSize<4> bytes("ab");
    // The count of 3 takes "cde", and of that only "cd" fits into the capacity of 4.
    bytes.append("cdef", 3);
    EXPECT_EQ(text(bytes), "abcd");
}

TEST(FixedString, ConcatenationMakesACopyCutAtCapacity) {
    const _kqString<5> base("abc");
    // The sum has the left operand's capacity of 5, so "abc" + "defgh" is cut to "abcde", and base
    // itself stays "abc".
    EXPECT_EQ(text(base + wide<10>("defgh")), "abcde");
    EXPECT_EQ(text(base + 'd'), "abcd");
    EXPECT_EQ(text(_kqString<3>("abc") + 'd'), "abc");
    EXPECT_EQ(text(base), "abc");
}

TEST(FixedString, EqualityAndCompareFoldAsciiOnly) {
    EXPECT_TRUE(wide("abc").isEqual(wide<10>("ABC")));
    EXPECT_FALSE(wide("abc").isEqualSameCase(wide("ABC")));
    EXPECT_TRUE(wide("abc").isEqualSameCase(wide<250>("abc")));
    EXPECT_FALSE(wide("abc").isEqual(wide("abcd")));
    // Only ASCII letters fold: 0xE9 and 0xC9 are different units.
    EXPECT_FALSE(wide("\xE9").isEqual(wide("\xC9")));
    EXPECT_TRUE(_kqString8_allSize<20>("Render").isEqual(_kqString8_allSize<50>("RENDER")));

    struct Case {
        const char *a, *b;
        int sign;
    } cases[] = {{"abc", "ABC", 0}, {"abc", "abd", -1}, {"b", "A", 1}, {"ab", "abc", -1}, {"", "", 0}, {"[", "a", 1}};
    for (const Case& c : cases) {
        const int result = wide(c.a).compare(wide(c.b));
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(FixedString, PrefixesAndSuffixes) {
    struct Case {
        const char* string;
        const char* affix;
        bool starts, ends;
    } cases[] = {
        {"A.FILE", ".file", false, true}, {"scene.lws", "SCENE", true, false}, {"abc", "", false, false},
        {"abc", nullptr, false, false},   {"", "a", false, false},             {"ab", "abc", false, false},
        {"abc", "abc", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wide(c.string).startsWith(c.affix), c.starts) << c.string;
        EXPECT_EQ(wide(c.string).endsWith(c.affix), c.ends) << c.string;
        EXPECT_EQ(_kqString8_allSize<50>(c.string).startsWith(c.affix), c.starts) << c.string;
    }
    EXPECT_TRUE(wide("\\\\srv").startsWith(u'\\'));
    // The single-unit forms compare exactly, so 'A' does not start "abc".
    EXPECT_FALSE(wide("abc").startsWith(u'A'));
    EXPECT_TRUE(wide("dir\\").endsWith(u'\\'));
    EXPECT_FALSE(wide("").endsWith(u'\\'));
    EXPECT_TRUE(_kqString8_allSize<10>("name;").endsWith(';'));
    EXPECT_TRUE(wide("Layer").startsWithCaseSen(wide("Lay")));
    EXPECT_FALSE(wide("Layer").startsWithCaseSen(wide("lay")));
    // An empty prefix gives false here too.
    EXPECT_FALSE(wide("Layer").startsWithCaseSen(wide("")));
    EXPECT_FALSE(wide("La").startsWithCaseSen(wide("Lay")));
}

TEST(FixedString, SubstringSearch) {
    struct Case {
        const char *string, *needle;
        int from, caseSensitive, ignoringCase;
    } cases[] = {
        {"aXbXc", "X", 2, 3, 1},      {"aXbXc", "", 0, -1, -1},    {"abc", "abc", 0, 0, 0},
        {"abc", "ABC", 0, -1, 0},     {"abc", "abcd", 0, -1, -1},  {"abcabc", "bc", 2, 4, 1},
        {"abcabc", "bc", 5, -1, 1},   {"abcabc", "bc", -4, 1, 1},  {"xxAbxab", "ab", 0, 5, 2},
        // Equal unit sums in other orders must not match.
        {"bacab", "ab", 0, 3, 3},     {"cb", "bc", 0, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wide(c.string).indexOfCaseSen(wide(c.needle), c.from), c.caseSensitive) << c.string << " " << c.needle;
        EXPECT_EQ(_kqString8_allSize<50>(c.string).indexOfCaseSen(_kqString8_allSize<50>(c.needle), c.from),
                  c.caseSensitive);
        // indexOf ignores case: "Ab" at index 2 in "xxAbxab" matches before the exact "ab" at
        // index 5.
        EXPECT_EQ(wide<250>(c.string).indexOf(wide<25>(c.needle)), c.ignoringCase) << c.string << " " << c.needle;
    }
}

TEST(FixedString, CharacterSearch) {
    // The start position of indexOf is not used: the search always starts at 0.
    EXPECT_EQ(wide("a\\b\\c").indexOf(u'\\', 3), 1);
    // The unit search ignores case, so 'B' is found as the 'b' at index 1.
    EXPECT_EQ(wide("abcB").indexOf(u'B'), 1);
    EXPECT_EQ(wide("abc").indexOf(u'x'), -1);
    EXPECT_EQ(_kqString8_allSize<10>("xyZ").indexOf('z'), 2);

    // A start of -1, or one past the end, searches the whole string from its end. A start of 2
    // searches backwards from index 2 and finds index 1.
    EXPECT_EQ(wide("a\\b\\c").lastIndexOf(u'\\', -1), 3);
    EXPECT_EQ(wide("a\\b\\c").lastIndexOf(u'\\', 99), 3);
    EXPECT_EQ(wide("a\\b\\c").lastIndexOf(u'\\', 2), 1);
    // Unlike indexOf, lastIndexOf compares exactly, so 'b' is not found in "aBc".
    EXPECT_EQ(wide("aBc").lastIndexOf(u'b'), -1);
    EXPECT_EQ(wide("").lastIndexOf(u'\\'), -1);
}

TEST(FixedString, UpperContainsTakesTheNeedleAsGiven) {
    EXPECT_TRUE(wide("render_Final").upperContains(wide("FINAL")));
    // Only the string is matched as upper case, so a lower-case needle cannot match it.
    EXPECT_FALSE(wide("render_Final").upperContains(wide("final")));
}

TEST(FixedString, IndexOfFirstOccAnswersForTheLastNeedleFound) {
    const auto first = [](const char* s) {
        return wide<250>(s).indexOfFirstOcc(wide("<Layer>"), wide("<Channel"), wide("<Camera>"), wide("userpass>"),
                                            wide("<removeVar"), wide("<ValueVar"));
    };
    // "c:\\render\\" is 10 characters long, which puts "<Camera>" at index 10 and "<Layer>" at
    // index 21.
    EXPECT_EQ(first("c:\\render\\<Camera>\\img<Layer>_x"), 10);  // "<Camera>" comes later in the list
    // Matching ignores case: "<layer>" counts for "<Layer>".
    EXPECT_EQ(first("<layer>\\x<Camera>"), 0);
    // "<Channel" matches the start of "<channel>" at index 7, right after "dir\\img".
    EXPECT_EQ(first("dir\\img<channel>"), 7);
    EXPECT_EQ(first("plain\\name"), -1);
}

TEST(FixedString, InsertClampsThePosition) {
    struct Case {
        int pos;
        const char* result;
    } cases[] = {{0, "XYabcd"}, {2, "abXYcd"}, {4, "abcdXY"}, {9, "abcdXY"}, {-5, "XYabcd"}};
    for (const Case& c : cases) {
        _kqString<500> s("abcd");
        EXPECT_EQ(text(s.insert(c.pos, wide("XY"))), c.result) << c.pos;
    }
    _kqString<5> small("abcd");
    // "aXYbcd" exceeds the capacity of 5 and is cut to "aXYbc".
    EXPECT_EQ(text(small.insert(1, wide("XY"))), "aXYbc");
}

TEST(FixedString, RemoveClampsPositionAndCount) {
    struct Case {
        int pos, count;
        const char* result;
    } cases[] = {{1, 2, "adef"},  {4, 10, "abcd"}, {0, 6, ""},        {6, 1, "abcdef"},
                 {-2, 2, "cdef"}, {2, -1, "abcdef"}, {2, INT_MAX, "ab"}};
    for (const Case& c : cases) {
        _kqString<250> s("abcdef");
        EXPECT_EQ(text(s.remove(c.pos, c.count)), c.result) << c.pos << "," << c.count;
        _kqString8_allSize<100> bytes("abcdef");
        EXPECT_EQ(text(bytes.remove(c.pos, c.count)), c.result);
    }
}

TEST(FixedString, RemoveCharacterIgnoresCaseAndReturnsACopy) {
    _kqString8_allSize<15> s("a-B-b-c");
    // The removal ignores case, dropping 'B' and both 'b', and it changes s itself as well as
    // returning a copy.
    const _kqString8_allSize<15> copy = s.remove('b');
    EXPECT_EQ(text(s), "a---c");
    EXPECT_EQ(text(copy), "a---c");
}

TEST(FixedString, ReplaceCharacterMatchesIgnoringCase) {
    _kqString<250> s("C:/Dir/x/y");
    EXPECT_EQ(text(s.replace(u'/', u'\\')), "C:\\Dir\\x\\y");
    _kqString8_allSize<100> bytes("aAbB");
    // Matching ignores case, so 'A' is replaced too, while 'B' stays.
    EXPECT_EQ(text(bytes.replace('a', 'x')), "xxbB");
}

TEST(FixedString, ReplaceCaseSenContinuesAfterTheInsertedText) {
    struct Case {
        const char *string, *from, *to, *result;
    } cases[] = {
        {"aaa", "a", "aa", "aaaaaa"},
        {"[Camera]/[camera]_[Camera]", "[Camera]", "<Camera>", "<Camera>/[camera]_<Camera>"},
        {"abcabc", "b", "", "acac"},
        {"abc", "", "x", "abc"},
    };
    for (const Case& c : cases) {
        _kqString<500> s(c.string);
        EXPECT_EQ(text(s.replaceCaseSen(wide(c.from), wide(c.to))), c.result) << c.string;
    }
    _kqString<8> cut("ab_ab_ab");
    // Each "ab" grows by one unit. The result is cut at 8, so the third replacement does not fit
    // and only "_" remains after the second one.
    EXPECT_EQ(text(cut.replaceCaseSen(wide("ab"), wide("xyz"))), "xyz_xyz_");
}

TEST(FixedString, ReplaceTextIsCaseSensitive) {
    _kqString8_allSize<500> bytes("a\\nb\\N\\r\\n");
    bytes.replace("\\n", "\n").replace("\\r", "\r");
    // The text form is case-sensitive, so "\\N" stays.
    EXPECT_EQ(text(bytes), "a\nb\\N\r\n");
    _kqString<25> units("C:\\temp");
    // A null or empty search text leaves the string as it is.
    EXPECT_EQ(text(units.replace("\\", "/").replace(nullptr, "x").replace("", "x")), "C:/temp");
}

TEST(FixedString, LeftAndCaseMapping) {
    const _kqString8_allSize<100> s("Version.12");
    EXPECT_EQ(text(s.left(7)), "Version");
    EXPECT_EQ(text(s.left(99)), "Version.12");
    // Counts above the length clamp to the whole text, and 0 or a negative count gives an empty
    // string.
    EXPECT_TRUE(s.left(0).isEmpty());
    EXPECT_TRUE(s.left(-1).isEmpty());

    _kqString<20> mixed("aZ\xE9\xC9-1");
    mixed.makeUpper();
    EXPECT_EQ(mixed.units[0], u'A');
    // Only ASCII letters change case: 0xE9 and 0xC9 keep their values through both calls.
    EXPECT_EQ(mixed.units[2], 0xE9);  // only ASCII letters change
    mixed.makeLower();
    EXPECT_EQ(mixed.units[1], u'z');
    EXPECT_EQ(mixed.units[3], 0xC9);

    _kqString8_allSize<50> name("Node-07");
    EXPECT_EQ(text(name.makeLower()), "node-07");
}

TEST(FixedString, FromNumber) {
    EXPECT_EQ(text(_kqString<500>::fromNumber(0)), "0");
    EXPECT_EQ(text(_kqString<10>::fromNumber(12345)), "12345");
    EXPECT_EQ(text(_kqString<10>::fromNumber(INT_MIN)), "-2147483648");
    // fromNumber returns capacity 25 whatever the capacity it is called on, so the 11 characters
    // of INT_MIN fit even from a _kqString<10>.
    static_assert(decltype(_kqString<10>::fromNumber(1))::capacity == 25);
}

}  // namespace
