#pragma once
// A parameter's key name as callers hand it over. A key of globalconfig.ini is named by its
// constant (kqConfigKey::fServer) or spelt out as a literal, which must then be a key of
// the table or the program does not compile; a name known only at run time (a fixed 8-bit
// string, or a text given explicitly) is not checked. A null text names no parameter.

#include "kqGlobalConfigKeyTable.h"
#include "kqString.h"

#include <QString>
#include <cstddef>
#include <cstring>
#include <string_view>

class kqConfigName {
public:
    constexpr kqConfigName(const kqGlobalConfigKey& key) : bytes(key.name), length(int(std::string_view(key.name).size())) {}
    template <std::size_t N>
    consteval kqConfigName(const char (&name)[N]) : bytes(name), length(int(N - 1)) {
        if (!kqIsGlobalConfigKey(std::string_view(name, N - 1))) throw "not a key of globalconfig.ini";
    }
    explicit kqConfigName(const char* name) : bytes(name), length(name ? int(std::strlen(name)) : 0) {}
    template <int N>
    kqConfigName(const _kqString8_allSize<N>& name) : bytes(name.chars), length(name.length) {}

    bool isNull() const { return bytes == nullptr; }
    // The name's bytes; none for a null name.
    std::string_view view() const { return bytes ? std::string_view(bytes, size_t(length)) : std::string_view(); }

    template <int N>
    bool matches(const _kqString8_allSize<N>& key) const {
        return bytes && key.length == length && std::memcmp(key.chars, bytes, size_t(length)) == 0;
    }
    bool matches(std::string_view key) const { return bytes && key == std::string_view(bytes, size_t(length)); }

    QString toQString() const { return QString::fromLatin1(bytes, bytes ? length : 0); }

private:
    const char* bytes;
    int length;
};
