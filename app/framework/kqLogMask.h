#pragma once
// Credentials given on the command line ("-user domain/name/password", password
// switches) must never reach a log line: the values are shown as "********" where the
// command line is echoed, and every log line is searched for them.

#include <QMutex>
#include <QString>
#include <QStringList>

class _kqLogMask {
public:
    static inline const QString hidden = QStringLiteral("********");

    // A switch whose value is a credential: "-user", or one whose name holds "pass" or
    // "pwd" ("-password", "-fPass"), ignoring case. For "-name=value" the name counts.
    static bool isCredentialSwitch(const QString& argument);
    // A credential switch whose value is the next argument (not "-name=value").
    static bool valueFollows(const QString& argument) {
        return isCredentialSwitch(argument) && !argument.contains(u'=');
    }

    // The argument as the command-line echo shows it: the value of a credential
    // switch (valueOfCredential) or the part after '=' of "-password=value" hidden.
    static QString echoed(const QString& argument, bool valueOfCredential);

    // Texts that every masked line hides. Texts shorter than 4 characters are not
    // searched for (they would blank out ordinary words); the echo still hides them.
    void addSecret(const QString& secret);
    QString masked(QString text) const;

private:
    mutable QMutex mutex;
    QStringList secrets;
};
