/*
 * These tests check the texts and log levels given for server answer codes: the exact message of
 * each listed failure code, nothing for success codes 1 and 12, a generic text naming the request
 * for unlisted codes, and the user wording of codes 13 and 14.
 */
#include "kqAnswerCode.h"
#include "kqDataType.h"

#include <gtest/gtest.h>

namespace {

// The done and refused counts default to -1; in these tests only code 14's message reads them.
_StatusID status(uint8_t code, int16_t done = -1, int16_t refused = -1) {
    _StatusID s;
    s.answerCode = code;
    s.itemsDone = done;
    s.itemsRefused = refused;
    return s;
}

// The generic text reads these fields back: user name, data type, size, compressed flag and the
// trailing number, here alice, StatusID, 6, false and 488.
const _KQN_AnswerContext context{QStringLiteral("alice"), dtStatusID, 6, false, 488};

const QString otherCode = QStringLiteral(
    "Server returned an error code! (Please check server log for more information). "
    "| Data send: StatusID size:6 compressed: false 488");

TEST(AnswerCodes, everyMessageWordForWord) {
    const struct {
        uint8_t code;
        const char* message;
    } cases[] = {
        {0, "No error returned, but no success flag either"},
        {2, "Server version incompatible with this application! (Please check server log for more information)"},
        {3, "Server returned a data transfer error!"},
        {4, "TCP connection returned an undefined error! (There is more information in the server app log file))"},
        {5, "Machine not found in client list by server"},
        {6, "Server is out of memory!"},
        {8, "Server is shutting down!"},
        {9, "Server is starting!"},
        {10, "Server is sorting clients, please restart this application!"},
        {11, "Authorization Error"},
        {13, "The user 'alice' (you) does not have the rights to execute the command."},
        {17, "Server returned a data CRC error!"},
    };
    // Every listed failure code must also fail isSuccessAnswer, and its message is compared whole;
    // code 13 puts the context's user name into its text.
    for (const auto& c : cases) {
        EXPECT_FALSE(isSuccessAnswer(c.code));
        EXPECT_EQ(answerCodeMessage(status(c.code), context), QString::fromLatin1(c.message)) << int(c.code);
    }
}

TEST(AnswerCodes, successCodesHaveNoMessage) {
    for (const uint8_t code : {1, 12}) {
        EXPECT_TRUE(isSuccessAnswer(code));
        EXPECT_TRUE(answerCodeMessage(status(code), context).isEmpty());
    }
}

// Codes without their own message, such as 7 between listed codes and 255 at the top of the range,
// get the generic text. After "| Data send:" it carries the context's type name, size, compressed
// flag and last number.
TEST(AnswerCodes, unlistedCodesNameTheAnswer) {
    for (const int code : {7, 15, 16, 18, 99, 255})
        EXPECT_EQ(answerCodeMessage(status(uint8_t(code)), context), otherCode) << code;
    const _KQN_AnswerContext compressedAnswer{QString(), dtGlobalInfo, 123456, true, 0};
    EXPECT_EQ(answerCodeMessage(status(7), compressedAnswer),
              QStringLiteral("Server returned an error code! (Please check server log for more information). "
                             "| Data send: GlobalInfo size:123456 compressed: true 0"));
}

TEST(AnswerCodes, anonymousUserHasNoRights) {
    // An empty user name shows as a single space followed by an "(*Anonymous*)" mark.
    const _KQN_AnswerContext anonymous{QString(), dtStatusID, 6, false, 0};
    EXPECT_EQ(answerCodeMessage(status(13), anonymous),
              QStringLiteral("The user ' ' (*Anonymous*)/(you) does not have the rights to execute the command."));
}

TEST(AnswerCodes, partlyRefusedCountsTheItems) {
    // Code 14 with 3 done and 2 refused reports 3/5, since the total is done plus refused.
    EXPECT_EQ(answerCodeMessage(status(14, 3, 2), context),
              QStringLiteral("Your user 'alice' does not have the rights to execute the command on all items.\n"
                             " 3/5 successful."));
}

// Code 2 alone is level 0. Codes 8, 9 and 10 are level 2, code 0 is level 3, and every other
// failure, including the unlisted 99, is level 1.
TEST(AnswerCodes, logLevelsOfUnreadMessages) {
    const struct {
        uint8_t code;
        int level;
    } cases[] = {{0, 3}, {2, 0}, {8, 2}, {9, 2}, {10, 2}, {3, 1}, {11, 1}, {13, 1}, {14, 1}, {17, 1}, {99, 1}};
    for (const auto& c : cases) EXPECT_EQ(answerCodeLogLevel(c.code), c.level) << int(c.code);
}

}  // namespace
