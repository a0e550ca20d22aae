/*
 * Turns the server's StatusID answer code into what the connection reports: whether the code
 * counts as success, the error text of a failing code, the text for an answer of the wrong data
 * type, and the log level a code's message gets. answerCodeMessage reads only the code and the two
 * item counts from the record. It takes the user, the answer's data type, its size, its
 * compression and the bytes sent from the context, and only for the codes whose texts name them.
 */
#include "kqAnswerCode.h"

#include "kqDataType.h"

// Only codes 1 and 12 succeed; acNoError (0) is a failure, as is any other value.
bool isSuccessAnswer(uint8_t answerCode) { return answerCode == acSuccess || answerCode == acSuccess2; }

QString answerCodeMessage(const _StatusID& status, const _KQN_AnswerContext& context) {
    // Both success codes give an empty text, so an empty result means success. Codes with no case
    // of their own, such as 7, 15, 16 or 200, fall to the default text, which names the answer's
    // data type, raw size, compression and bytes sent.
    switch (status.answerCode) {
    case acSuccess:
    case acSuccess2: return {};
    case acNoError: return QStringLiteral("No error returned, but no success flag either");
    case acVersionIncompatible:
        return QStringLiteral(
            "Server version incompatible with this application! (Please check server log for more information)");
    case acTransferError: return QStringLiteral("Server returned a data transfer error!");
    case acUndefinedError:
        return QStringLiteral(
            "TCP connection returned an undefined error! (There is more information in the server app log file))");
    case acMachineNotFound: return QStringLiteral("Machine not found in client list by server");
    case acOutOfMemory: return QStringLiteral("Server is out of memory!");
    case acShuttingDown: return QStringLiteral("Server is shutting down!");
    case acStarting: return QStringLiteral("Server is starting!");
    case acSortingClients: return QStringLiteral("Server is sorting clients, please restart this application!");
    case acAuthorization: return QStringLiteral("Authorization Error");
    case acNoRights:
        // An empty user gets the anonymous wording instead of an empty pair of quotes.
        if (context.user.isEmpty())
            return QStringLiteral("The user ' ' (*Anonymous*)/(you) does not have the rights to execute the command.");
        return QStringLiteral("The user '") + context.user +
               QStringLiteral("' (you) does not have the rights to execute the command.");
    case acPartlyRefused:
        // The total is summed as int, so two int16 counts cannot overflow; itemsDone 3 and
        // itemsRefused 2 give "3/5 successful".
        return QStringLiteral(
                   "Your user '%1' does not have the rights to execute the command on all items.\n %2/%3 successful.")
            .arg(context.user)
            .arg(uint16_t(status.itemsDone))
            .arg(int(status.itemsDone) + int(status.itemsRefused));
    case acCrcError: return QStringLiteral("Server returned a data CRC error!");
    default:
        return QStringLiteral("Server returned an error code! (Please check server log for more information). ") +
               QStringLiteral("| Data send: %1 size:%2 compressed: %3 %4")
                   .arg(dataTypeName(context.answerDataType))
                   .arg(context.answerSizeRaw)
                   .arg(context.answerCompressed ? QStringLiteral("true") : QStringLiteral("false"))
                   .arg(context.bytesSent);
    }
}

QString wrongAnswerTypeMessage(uint8_t answerDataType) {
    return QStringLiteral("Data send, but Server did not return right data (return was %1)")
        .arg(dataTypeName(answerDataType));
}

// Level 3 for acNoError, 0 for an incompatible version, and 2 for shutting down, starting and
// sorting clients. Every other code gets level 1, the success codes included.
int answerCodeLogLevel(uint8_t answerCode) {
    switch (answerCode) {
    case acNoError: return 3;
    case acVersionIncompatible: return 0;
    case acShuttingDown:
    case acStarting:
    case acSortingClients: return 2;
    default: return 1;
    }
}
