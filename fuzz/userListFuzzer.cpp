// Feeds bytes to the user list as a farm server's UserList answer. The list is new for every
// input and holds two users before it takes the input, so that answers of changing counts
// replace each other as they do in a session, and a failing input fails alone.

#include "kqStringQt.h"
#include "kqUserList.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// A sound answer of two users whose records are all zero.
QByteArray twoUsers() {
    QByteArray answer(qsizetype(_UserList::usersOffset + 2 * int64_t(sizeof(_UserSettings))), '\0');
    const uint16_t version = _UserList::answerVersion;
    const int16_t count = 2;
    std::memcpy(answer.data(), &version, sizeof version);
    std::memcpy(answer.data() + 12, &count, sizeof count);
    return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QByteArray before = twoUsers();
    _UserList list;
    QString error;
    if (!list.takeAnswer(before.constData(), before.size(), error)) std::abort();
    list.takeAnswer(reinterpret_cast<const char*>(data), int64_t(size), error);
    // Every text the views would show stays inside its record.
    qsizetype shown = list.newUserPreset().name.toQString().size() + list.anonymous().loginUser.toQString().size();
    for (int i = 0; i < list.count(); ++i)
        shown += list.at(i)->name.toQString().size() + list.at(i)->emailAddress.toQString().size() +
                 list.at(i)->mapLocal.toQString().size();
    return shown < 0;
}
