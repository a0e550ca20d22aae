#pragma once
// Putting a text into a fixed string of the configuration.

#include "kqStringQt.h"

// The whole buffer is cleared first: nothing of an earlier text (a password, say) stays
// behind the new one, and an empty text leaves the string all zero.
template <class FixedString>
void kqSetText(FixedString& target, const QString& text) {
    target.clear();
    target = text;
}
