/*
 * Hides credentials in two ways: the command-line echo replaces credential values as it meets
 * them, and a shared list of secrets is replaced in every masked line, under a mutex.
 */
#include "kqLogMask.h"

namespace {

constexpr qsizetype shortestSearchedSecret = 4;

}  // namespace

bool _kqLogMask::isCredentialSwitch(const QString& argument) {
    if (!argument.startsWith(u'-')) return false;
    const QString name = argument.section(u'=', 0, 0);
    return name.compare(QLatin1String("-user"), Qt::CaseInsensitive) == 0 ||
           name.contains(QLatin1String("pass"), Qt::CaseInsensitive) ||
           name.contains(QLatin1String("pwd"), Qt::CaseInsensitive);
}

QString _kqLogMask::echoed(const QString& argument, bool valueOfCredential) {
    if (valueOfCredential) return hidden;
    const qsizetype equals = argument.indexOf(u'=');
    // For example, "-Password=abc" is echoed as "-Password=********"; the name part before it
    // stays readable.
    if (equals > 0 && isCredentialSwitch(argument)) return argument.left(equals + 1) + hidden;
    return argument;
}

void _kqLogMask::addSecret(const QString& secret) {
    if (secret.size() < shortestSearchedSecret) return;
    QMutexLocker lock(&mutex);
    if (!secrets.contains(secret)) secrets.append(secret);
}

QString _kqLogMask::masked(QString text) const {
    QMutexLocker lock(&mutex);
    for (const QString& secret : secrets) text.replace(secret, hidden);
    return text;
}
