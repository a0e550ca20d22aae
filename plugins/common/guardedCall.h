#pragma once
// The catch-all around a plug-in's work: nothing may leave an entry point as an
// exception. Whatever was written before the throw stays in the host's records.

#include "pluginReturn.h"

template <typename Work>
int guardedCall(Work&& work) noexcept {
    try {
        return work();
    } catch (...) {
        return rCError;
    }
}
