#pragma once
// Script values in and out, shared by every class: the type tests behind the type words of
// the argument errors (Int32, String, Object, Array, Date), the engine's integer
// conversions written out (Node-API saturates where the engine wraps), texts, and the Date
// form of the records' times.

#include "kqString.h"
#include "kqStringQt.h"
#include "kqTime.h"

#include <napi.h>

#include <QString>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace kqjs {

// Int32: a number with an integral value in the signed 32-bit range, not -0.
bool isInt32(Napi::Value value);
bool isInt32Number(double number);

// The value of an argument that passed the Int32 test.
inline int32_t int32Of(const Napi::Value& value) { return value.As<Napi::Number>().Int32Value(); }

// An argument check of a method: an Error with the method's text when it failed.
inline void require(const Napi::CallbackInfo& info, bool passed, const char* refusal) {
    if (!passed) throw Napi::Error::New(info.Env(), refusal);
}

// The engine's ToInt32 and ToUint32 of a number: truncation toward zero, modulo 2^32;
// NaN and infinities give 0.
int32_t toInt32(double number);
uint32_t toUint32(double number);

// The UTF-8 bytes of a string primitive (embedded zero bytes included).
std::string utf8Of(Napi::Value string);

// A text argument for a native operation that takes a Qt text: each UTF-8 byte of the
// string becomes one character (ASCII passes unchanged).
QString qtTextOf(Napi::Value string);

// A text argument decoded from UTF-8, for operations that keep every character.
QString decodedTextOf(Napi::Value string);

// A native text handed to a script: its UTF-8 form, whole.
Napi::String scriptText(Napi::Env env, const QString& text);

// A record time as scripts see it: a Date of the time's local seconds x 1000 ms.
Napi::Date dateOf(Napi::Env env, const _kqTime& time);
// A Date written into a record time: its time value truncated to whole seconds, without
// any local-time offset. Nothing for any other value, an invalid Date included.
std::optional<_kqTime> timeOf(Napi::Value value);

// ---- Fixed texts of records

// Wide text of `length` units as scripts read it: its 8-bit form (words above 255 tagged, cut
// at 500 bytes), the first `length` bytes decoded as UTF-8.
napi_value wideText(napi_env env, const char16_t* units, int length);

template <int N>
Napi::String textValue(Napi::Env env, const _kqString<N>& field) {
    return Napi::String(env, wideText(env, field.data(), std::min<int>(field.length, N)));
}

// An 8-bit text: its bytes decoded as UTF-8.
template <int N>
Napi::String textValue(Napi::Env env, const _kqString8_allSize<N>& field) {
    const int length = std::clamp<int>(field.length, 0, N);
    return Napi::String::New(env, field.data(), size_t(length));
}

// Stores the bytes as they are, cut at N, with a zero byte after them.
template <int N>
void storeText(_kqString8_allSize<N>& field, const std::string& bytes) {
    field.setLength(0);
    field.append(bytes.data(), int(std::min<size_t>(bytes.size(), N)));
}

// A text argument for a native operation that takes an 8-bit fixed string.
template <int N>
_kqString8_allSize<N> byteTextOf(Napi::Value string) {
    _kqString8_allSize<N> text;
    storeText(text, utf8Of(string));
    return text;
}

}  // namespace kqjs
