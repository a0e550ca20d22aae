#pragma once
// The farm's token for a character that must survive an 8-bit text: "<UNIhex" + four
// hexadecimal digits + ">" stands for the UTF-16 unit with that code.

#include <QString>

// Every complete token becomes its unit; anything else, including a token with fewer
// than four hexadecimal digits or without its closing ">", stays as it stands.
// "<UNIhex20ac>" gives U+20AC.
QString kqFromKQUnihex(const QString& text);
