#pragma once
// The records of the user and client requests that only the connection builds: the
// UserModify block, the UserListRequest and the ClientCommandSend record.

#include "kqString.h"
#include "records/kqUserSettings.h"

#include <QtGlobal>
#include <cstddef>

#pragma pack(push, 4)

// Sent by userNew and userModify; the server answers with the same block.
struct _UserModifyBlock {
    static constexpr quint16 versionWord = 0xC402;

    quint16 version = versionWord;
    quint8 isNewUser = 0;
    quint8 answerByte = 0;  // 0 when sent; the server's value comes back
    _UserSettings user;
};

struct _UserListRequest {
    static constexpr quint16 versionWord = 0xC202;

    quint16 version = versionWord;
    _kqString<100> name;
};

// One slot per client-list position; a chosen client's slot starts with three 1 bytes.
// 1.5 MB: made on the heap only.
struct _ClientCommandSend {
    static constexpr int slotCount = 1530;
    static constexpr int slotSize = 1000;
    // Only these positions are ever chosen.
    static constexpr int selectablePositions = 1500;
    static constexpr int markBytes = 3;

    quint8 clientSlots[slotCount][slotSize] = {};
    quint8 command = 0;
    quint8 one = 1;
    _kqString<500> parameter;

    void markSlot(int position) {
        for (int i = 0; i < markBytes; ++i) clientSlots[position][i] = 1;
    }
};

#pragma pack(pop)

static_assert(sizeof(_UserModifyBlock) == 1004 && offsetof(_UserModifyBlock, isNewUser) == 2 &&
              offsetof(_UserModifyBlock, answerByte) == 3 && offsetof(_UserModifyBlock, user) == 4);
static_assert(sizeof(_UserListRequest) == 208 && offsetof(_UserListRequest, name) == 2);
static_assert(sizeof(_ClientCommandSend) == 1531008 && offsetof(_ClientCommandSend, command) == 1530000 &&
              offsetof(_ClientCommandSend, one) == 1530001 && offsetof(_ClientCommandSend, parameter) == 1530002);
