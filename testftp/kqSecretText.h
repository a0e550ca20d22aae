#pragma once
// _kqSecretText: a text that holds a secret (a password, or a server URL that may carry a
// login). What it held is wiped when it is given a new value and when it goes, wherever no
// other copy shares it; the last copy to go wipes the text. It is read as a QString and
// never changed in place (a QString that grows may move its characters and leave the old
// ones in freed memory), only given new values whole.

#include "kqFtpText.h"

#include <QString>
#include <utility>

class _kqSecretText {
public:
    _kqSecretText() = default;
    _kqSecretText(const QString& text) : value(text) {}
    _kqSecretText(QString&& text) : value(std::move(text)) {}
    _kqSecretText(const _kqSecretText& other) = default;
    _kqSecretText(_kqSecretText&& other) noexcept : value(std::exchange(other.value, QString())) {}
    ~_kqSecretText() { ::wipe(value); }

    _kqSecretText& operator=(QString text) {
        ::wipe(value);  // the argument keeps characters it shares with the old value
        value = std::move(text);
        return *this;
    }
    _kqSecretText& operator=(const _kqSecretText& other) { return *this = other.value; }
    _kqSecretText& operator=(_kqSecretText&& other) noexcept {
        if (this != &other) *this = std::exchange(other.value, QString());
        return *this;
    }

    const QString& text() const { return value; }
    operator const QString&() const { return value; }
    bool isEmpty() const { return value.isEmpty(); }
    void wipe() { ::wipe(value); }

private:
    QString value;
};
