/*
 * Keeps the farm's user list as built from a UserList answer. takeAnswer checks version, size and
 * count before it touches anything. It then copies two fixed records and each user record out of
 * the byte block, clamping their text lengths. It replaces the array only when the count changes.
 * at() checks indexes against userCount, and listGeneration rises on every replacement.
 */
#include "kqUserList.h"

#include "kqRecord.h"

#include <new>

_UserList::_UserList() = default;

_UserSettings* _UserList::at(int index) { return index >= 0 && index < userCount ? &users[size_t(index)] : nullptr; }

const _UserSettings* _UserList::at(int index) const {
    return index >= 0 && index < userCount ? &users[size_t(index)] : nullptr;
}

bool _UserList::takeAnswer(const char* answer, int64_t size, QString& error) {
    if (!answer || size < int64_t(sizeof(uint16_t))) {
        error = QStringLiteral("userGet: kqServer returned wrong data");
        return false;
    }
    if (kqFieldAt<uint16_t>(answer, 0) != answerVersion) {
        error = QStringLiteral("userGet: Incompatible kqServer version");
        return false;
    }
    // The count is read only when the block reaches the user records; otherwise -1 fails the check
    // below.
    const int count = size >= usersOffset ? kqFieldAt<int16_t>(answer, 12) : -1;
    if (count < 0 || size < usersOffset + count * int64_t(sizeof(_UserSettings))) {
        error = QStringLiteral("userGet: kqServer returned wrong data");
        return false;
    }
    serverUpdate = kqFieldAt<_kqTime>(answer, 4);
    localUpdate.setCurrentTime(-1);
    for (int i = 0; i < 2; ++i) {
        kqCopyRecordFromBytes(fixed[i], answer + 16 + i * int64_t(sizeof(_UserSettings)), sizeof(_UserSettings));
        fixed[i].clampLengths();
    }
    if (count != userCount) {
        // An allocation failure leaves no users and count 0. The generation still rises, because
        // the old array is freed.
        users.reset(count > 0 ? new (std::nothrow) _UserSettings[size_t(count)] : nullptr);
        userCount = users ? count : 0;
        ++listGeneration;
        if (userCount != count) {
            error = QStringLiteral("userGet: No memory left for %1 users").arg(count);
            return false;
        }
    }
    for (int i = 0; i < count; ++i) {
        kqCopyRecordFromBytes(users[size_t(i)], answer + usersOffset + i * int64_t(sizeof(_UserSettings)),
                              sizeof(_UserSettings));
        users[size_t(i)].clampLengths();
    }
    ++listGeneration;
    return true;
}
