#include "kqConfigGroupReader.h"

#include "kqConfigKeyPath.h"

int kqConfigGroupReader::numberAfter(QByteArrayView name, std::string_view prefix) {
    const qsizetype prefixSize = qsizetype(prefix.size());
    // Numbers of more digits are beyond every numbered list of the files.
    constexpr qsizetype mostDigits = 4;
    if (name.size() <= prefixSize || name.size() > prefixSize + mostDigits ||
        !kqIniGroup::sameName(name.first(prefixSize), QByteArrayView(prefix.data(), prefixSize)))
        return -1;
    const QByteArrayView digits = name.sliced(prefixSize);
    int number = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9') return -1;
        number = number * 10 + (digit - '0');
    }
    // Only the digits the number is written with name it ("07", not "7" or "007").
    return kqView(kqNumberedName({}, number)) == std::string_view(digits.data(), size_t(digits.size())) ? number : -1;
}
