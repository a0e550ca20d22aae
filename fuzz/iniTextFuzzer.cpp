// The INI store's text reader over arbitrary bytes: whatever tree it builds, the
// writer's text of that tree reads back as the same tree, and writing that again
// gives the same bytes; so for a tree read with the raw bytes as UTF-8. The same bytes
// as a name and as a value survive the escapes.

#include "kqIniText.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    kqIniGroup tree;
    parseIniText(tree, bytes);
    const QByteArray written = writeIniText(tree);
    kqIniGroup reread;
    parseIniText(reread, written);
    if (!(reread == tree) || writeIniText(reread) != written) std::abort();

    kqIniGroup utf8Tree;
    parseIniText(utf8Tree, bytes, kqIniRawBytes::utf8);
    kqIniGroup utf8Reread;
    parseIniText(utf8Reread, writeIniText(utf8Tree), kqIniRawBytes::utf8);
    if (!(utf8Reread == utf8Tree)) std::abort();

    const QString units = QString::fromUtf16(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2));
    if (unescapeValue(escapeValue(units)) != units || unescapeValue(escapeValue(units), kqIniRawBytes::utf8) != units ||
        unescapeKey(escapeKey(units)) != units)
        std::abort();
    return 0;
}
