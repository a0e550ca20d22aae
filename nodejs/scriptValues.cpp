/*
 * Converts values between scripts and native code for every class. It tests numbers, applies the
 * engine's modular integer conversions and moves text both ways as Latin-1 bytes, UTF-8 and fixed
 * wide record fields. Dates are turned into record times and back in whole seconds. The functions
 * keep no state, and an engine call that fails becomes a thrown Napi::Error.
 */
#include "scriptValues.h"

#include <cmath>

namespace kqjs {
namespace {

constexpr double two32 = 4294967296.0;

}  // namespace

bool isInt32Number(double number) {
    // Both zeros compare equal to 0, so only the sign bit tells -0 apart, and -0 fails the test.
    // NaN fails every comparison below, and the infinities fall outside the range.
    if (number == 0) return !std::signbit(number);
    return number >= INT32_MIN && number <= INT32_MAX && std::trunc(number) == number;
}

bool isInt32(Napi::Value value) { return value.IsNumber() && isInt32Number(value.As<Napi::Number>().DoubleValue()); }

uint32_t toUint32(double number) {
    if (!std::isfinite(number)) return 0;
    // std::fmod keeps the sign of its dividend, so a negative number leaves a negative remainder
    // here. For example, -1 gives -1, which the next line lifts to 4294967295.
    double modulo = std::fmod(std::trunc(number), two32);
    if (modulo < 0) modulo += two32;
    return static_cast<uint32_t>(modulo);
}

// The signed value is the unsigned one read modulo 2^32: 4294967295 becomes -1, and 2147483648
// becomes -2147483648.
int32_t toInt32(double number) { return static_cast<int32_t>(toUint32(number)); }

std::string utf8Of(Napi::Value string) { return string.As<Napi::String>().Utf8Value(); }

QString qtTextOf(Napi::Value string) {
    const std::string bytes = utf8Of(string);
    // Each UTF-8 byte becomes one Latin-1 character, so "é" (two bytes) arrives as two characters.
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

QString decodedTextOf(Napi::Value string) { return QString::fromStdString(utf8Of(string)); }

napi_value wideText(napi_env env, const char16_t* units, int length) {
    // Text of units up to 255 (nearly all the farm holds) is its own 8-bit form; other text
    // goes through the tagging of words.
    constexpr int room = 500;
    char bytes[room];
    bool ascii = true;
    napi_value result;
    for (int i = 0; i < length; ++i) {
        if (units[i] > 0xFF) {
            // One unit above 0xFF sends the whole text through the tagged 8-bit form, and the
            // bytes copied so far are dropped.
            const _kqString8_allSize<room> tagged = kqWideToString8(units, length);
            const size_t shown = size_t(std::min<int>(length, tagged.length));
            if (napi_create_string_utf8(env, tagged.data(), shown, &result) != napi_ok) throw Napi::Error::New(env);
            return result;
        }
        // Units past the buffer are still scanned for the ASCII flag and for wide units, but they
        // are not stored.
        if (i < room) bytes[i] = char(units[i]);
        ascii = ascii && units[i] < 0x80;
    }
    // A negative length skips the loop and gives an empty string. A length over 500 keeps only the
    // first 500 bytes.
    const size_t shown = size_t(std::clamp(length, 0, room));
    const napi_status status = ascii ? napi_create_string_latin1(env, bytes, shown, &result)
                                     : napi_create_string_utf8(env, bytes, shown, &result);
    if (status != napi_ok) throw Napi::Error::New(env);
    return result;
}

Napi::String scriptText(Napi::Env env, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return Napi::String::New(env, bytes.constData(), size_t(bytes.size()));
}

Napi::Date dateOf(Napi::Env env, const _kqTime& time) {
    return Napi::Date::New(env, double(time.asLocalSeconds()) * 1000.0);
}

std::optional<_kqTime> timeOf(Napi::Value value) {
    if (!value.IsDate()) return std::nullopt;
    // A valid Date lies within +-8.64e15 ms, well inside 64 bits.
    const double ms = value.As<Napi::Date>().ValueOf();
    if (!std::isfinite(ms)) return std::nullopt;
    _kqTime time;
    // Both the cast and the division truncate toward zero, so -1500 ms becomes -1 s, not -2.
    time.setSeconds(static_cast<int64_t>(ms) / 1000);
    return time;
}

}  // namespace kqjs
