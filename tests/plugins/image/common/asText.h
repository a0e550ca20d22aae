#pragma once
// A fixed-capacity text's units as a std::string, for comparing with expected ASCII.

#include "kqString.h"

#include <string>

template <int N>
std::string asText(const _kqString<N>& value) {
    return std::string(value.units, value.units + value.length);
}
