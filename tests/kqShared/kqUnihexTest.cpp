/*
 * These tests check kqFromKQUnihex, which turns each "<UNIhex" token of exactly four hex digits
 * closed by ">" into that character and leaves anything else as written.
 */
#include "kqUnihex.h"

#include <gtest/gtest.h>

namespace {

// A token can begin inside a broken one: "<UNIhex<UNIhex0041>" keeps the broken prefix and decodes
// the rest. The prefix is case-sensitive, while the hex digits may be either case.
TEST(Unihex, tokensBecomeTheirCharacters) {
    const struct {
        QString text, decoded;
    } cases[] = {
        {"<UNIhex20ac>", QString(QChar(0x20AC))},
        {"a<UNIhex20AC>b<UNIhex00e9>", QString("a") + QChar(0x20AC) + "b" + QChar(0xE9)},
        {"<UNIhex<UNIhex0041>", "<UNIhexA"},
        {"plain text", "plain text"},
        {"", ""},
        {"<UNIhex20a>", "<UNIhex20a>"},
        {"<UNIhex20acx", "<UNIhex20acx"},
        {"<UNIhex2g0a>", "<UNIhex2g0a>"},
        {"<unihex20ac>", "<unihex20ac>"},
        {"<UNIhex20ac", "<UNIhex20ac"},
        {"x<UNIhex0041><UNIhex0042>", "xAB"},
    };
    for (const auto& entry : cases) EXPECT_EQ(kqFromKQUnihex(entry.text), entry.decoded) << entry.text.toStdString();
}

}  // namespace
