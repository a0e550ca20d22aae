/*
 * Reads environment variables through the platform layer, converting names and values with the
 * local 8-bit encoding, and puts the thread to sleep.
 */
#include "kqEnvironment.h"

#include "kqPlatformEnvironment.h"

#include <chrono>
#include <thread>

namespace {

std::optional<QString> variable(const QString& name) {
    const std::optional<std::string> value = kqPlatform::environmentVariable(name.toLocal8Bit().constData());
    if (!value) return std::nullopt;
    return QString::fromLocal8Bit(*value);
}

}  // namespace

QString kqGetEnvironmentVariable(const QString& name) {
    // An unset ProgramW6432 falls back to the name as it was given.
    if (name.compare(u"ProgramFiles", Qt::CaseInsensitive) == 0)
        if (const std::optional<QString> value = variable(QStringLiteral("ProgramW6432"))) return *value;
    // An unset variable and one set to an empty value both give an empty QString.
    return variable(name).value_or(QString());
}

void kqSleep(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
