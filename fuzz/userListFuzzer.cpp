// Feeds bytes to the user list as a farm server's UserList answer. The list lives across
// inputs, so that answers of changing counts replace each other as they do in a session.

#include "kqStringQt.h"
#include "kqUserList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static _UserList list;
    QString error;
    list.takeAnswer(reinterpret_cast<const char*>(data), int64_t(size), error);
    // Every text the views would show stays inside its record.
    qsizetype shown = list.newUserPreset().name.toQString().size() + list.anonymous().loginUser.toQString().size();
    for (int i = 0; i < list.count(); ++i)
        shown += list.at(i)->name.toQString().size() + list.at(i)->emailAddress.toQString().size() +
                 list.at(i)->mapLocal.toQString().size();
    return shown < 0;
}
