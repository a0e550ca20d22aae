#pragma once
// The server's answer to a command and to any refused request: the six-byte StatusID
// record, its answer codes and the message of each.

#include <QString>
#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)
struct _StatusID {
    uint8_t answerCode;  // _KQN_TCP_AnswerCode
    uint8_t reserved;
    int16_t itemsDone;     // items the command was carried out on (code 14)
    int16_t itemsRefused;  // items refused (code 14)

    // What a reader presets before the record arrives: code 0, both counts -1.
    _StatusID() : answerCode(0), reserved(0), itemsDone(-1), itemsRefused(-1) {}
};
#pragma pack(pop)
static_assert(sizeof(_StatusID) == 6 && offsetof(_StatusID, itemsDone) == 2 && offsetof(_StatusID, itemsRefused) == 4);

enum _KQN_TCP_AnswerCode : uint8_t {
    acNoError = 0,
    acSuccess = 1,
    acVersionIncompatible = 2,
    acTransferError = 3,
    acUndefinedError = 4,
    acMachineNotFound = 5,
    acOutOfMemory = 6,
    acShuttingDown = 8,
    acStarting = 9,
    acSortingClients = 10,
    acAuthorization = 11,
    acSuccess2 = 12,
    acNoRights = 13,
    acPartlyRefused = 14,
    acCrcError = 17,
};

bool isSuccessAnswer(uint8_t answerCode);

// What the messages of some codes name besides the record itself.
struct _KQN_AnswerContext {
    QString user;             // the login user our header carried (Latin-1)
    uint8_t answerDataType;   // of the answer's header
    uint32_t answerSizeRaw;
    bool answerCompressed;
    int bytesSent;            // data bytes this connection sent
};

// The message of a failing answer code; empty for the success codes.
QString answerCodeMessage(const _StatusID& status, const _KQN_AnswerContext& context);

// The message of an answer of another type than the request expects, which includes a
// StatusID answer of a success code to a request that expects data.
QString wrongAnswerTypeMessage(uint8_t answerDataType);

// The log level of a failing code's message when nobody takes it as an error text.
int answerCodeLogLevel(uint8_t answerCode);
