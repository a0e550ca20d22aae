#pragma once
// The farm's users as the last userGet brought them: three fixed records and the list.

#include "kqTime.h"
#include "records/kqUserSettings.h"

#include <QString>
#include <cstdint>
#include <memory>

class _UserList {
public:
    // The UserList answer: version 0xC302 at 0, server time at 4, i16 count at 12,
    // three fixed records from 16 and the users from 3,016, 1,000 bytes each.
    static constexpr uint16_t answerVersion = 0xC302;
    static constexpr int fixedRecords = 3;
    static constexpr int64_t usersOffset = 16 + fixedRecords * int64_t(sizeof(_UserSettings));
    static constexpr int64_t largestAnswer = usersOffset + 32767 * int64_t(sizeof(_UserSettings));

    _UserList();
    _UserList(const _UserList&) = delete;
    _UserList& operator=(const _UserList&) = delete;

    // The index-th user; null outside 0..count()-1.
    _UserSettings* at(int index);
    const _UserSettings* at(int index) const;
    int count() const { return userCount; }

    // The records the server keeps apart: the preset for new users, the anonymous user
    // and our own user (the third is never filled from an answer).
    const _UserSettings& newUserPreset() const { return fixed[0]; }
    const _UserSettings& anonymous() const { return fixed[1]; }
    const _UserSettings& ourUser() const { return fixed[2]; }

    _kqTime localTime() const { return localUpdate; }
    _kqTime serverTime() const { return serverUpdate; }

    // Changes whenever an answer replaced the list's records: views into the list that
    // were made before are stale.
    uint64_t generation() const { return listGeneration; }

    // Takes over a UserList answer of `size` bytes: version, size and count are checked
    // before anything is read or changed; on failure `error` says why (texts of userGet).
    bool takeAnswer(const char* answer, int64_t size, QString& error);

private:
    _UserSettings fixed[fixedRecords];
    _kqTime localUpdate;
    _kqTime serverUpdate;
    int userCount = 0;
    std::unique_ptr<_UserSettings[]> users;
    uint64_t listGeneration = 0;
};
