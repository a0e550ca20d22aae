/*
 * Checks the texts made for system error numbers and exception codes, and the lookup of
 * environment variables. kqLastOSError8 and kqLastOSError must give the same text for each code: 0
 * gives "No Error.", codes without a system message give a generic "ERROR code N." text, and a
 * value such as 0xC0000005 passed as an int is looked up as an exception code. Without an
 * argument, or with -1, the thread's errno is used. Environment lookups keep the case of names,
 * except that ProgramW6432, when set, replaces ProgramFiles.
 */
#include "kqEnvironment.h"
#include "kqOSError.h"
#include "kqStringQt.h"

#include <cerrno>
#include <climits>
#include <gtest/gtest.h>
#include <vector>

namespace {

const char* const accessViolation =
    "EXCEPTION: The thread tried to read from or write to a virtual address for which it does not have the "
    "appropriate access. (Possible NULL Pointer)";

}  // namespace

TEST(OSError, textsOfErrorNumbers) {
    struct Case {
        int code;
        const char* text;
    };
    // Each case goes through both functions, the 8-bit one and the one turned into a QString.
    for (const Case& c : std::vector<Case>{
             {0, "No Error."},
             {ENOENT, "Error 2: No such file or directory."},
             {EACCES, "Error 13: Permission denied."},
             {EISDIR, "Error 21: Is a directory."},
             {ENOSPC, "Error 28: No space left on device."},
             {ECONNREFUSED, "Error 111: Connection refused."},
             {126, "Error 126: Required key not available."},  // not a missing library here
             {9999, "ERROR code 9999. (No system message found)"},
             {-5, "ERROR code -5. (No system message found)"},
             {int(0xC0000005u), accessViolation},
         }) {
        EXPECT_STREQ(kqLastOSError8(c.code).c_str(), c.text) << c.code;
        EXPECT_EQ(kqLastOSError(c.code).toQString(), QString::fromLatin1(c.text)) << c.code;
    }
}

TEST(OSError, theLastErrorOfTheThread) {
    errno = EPIPE;
    EXPECT_STREQ(kqLastOSError8().c_str(), "Error 32: Broken pipe.");
    errno = ETIMEDOUT;
    EXPECT_EQ(kqLastOSError(-1).toQString(), QStringLiteral("Error 110: Connection timed out."));
}

TEST(OSError, longTextsAreCutAtTheCapacity) {
    // The text for this code is longer than 200 characters, and the error function returns at most
    // its first 250.
    const uint32_t misaligned = 0x80000002;
    const std::string whole = exceptionCodeText(misaligned).c_str();
    ASSERT_GT(whole.size(), 200u);
    EXPECT_EQ(kqLastOSError8(int(misaligned)).c_str(), whole.substr(0, 250));
}

TEST(OSError, exceptionTexts) {
    EXPECT_STREQ(exceptionCodeText(0xC0000005).c_str(), accessViolation);
    EXPECT_STREQ(exceptionCodeText(0xC00000FD).c_str(), "EXCEPTION: The thread used up its stack.");
    EXPECT_STREQ(exceptionCodeText(0x80000003).c_str(), "EXCEPTION: A breakpoint was encountered.");
    EXPECT_STREQ(exceptionCodeText(0xC0000094).c_str(),
                 "EXCEPTION: The thread tried to divide an integer value by an integer divisor of zero.");
    // An unknown code falls back to the generic text with the value read as a signed 32-bit
    // number: 0xE0000001 is 3758096385, and minus 2^32 that gives -536870911.
    EXPECT_STREQ(exceptionCodeText(0xE0000001).c_str(), "ERROR code -536870911. (No system message found)");
    EXPECT_STREQ(exceptionCodeText(7).c_str(), "ERROR code 7. (No system message found)");
}

TEST(Environment, variablesAndTheProgramFilesRule) {
    // The value is set as UTF-8 bytes and must come back decoded.
    qputenv("KQ_TEST_VALUE", "caf\xc3\xa9");
    EXPECT_EQ(kqGetEnvironmentVariable(QStringLiteral("KQ_TEST_VALUE")), QStringLiteral("caf\u00e9"));
    qunsetenv("KQ_TEST_UNSET");
    EXPECT_EQ(kqGetEnvironmentVariable(QStringLiteral("KQ_TEST_UNSET")), QString());
    EXPECT_EQ(kqGetEnvironmentVariable(QStringLiteral("PATH")), qEnvironmentVariable("PATH"));

    qputenv("ProgramFiles", "/opt/x86");
    qunsetenv("ProgramW6432");
    EXPECT_EQ(kqGetEnvironmentVariable(QStringLiteral("ProgramFiles")), QStringLiteral("/opt/x86"));
    EXPECT_EQ(kqGetEnvironmentVariable(QStringLiteral("programfiles")), QString()) << "names keep their case here";
    qputenv("ProgramW6432", "/opt/x64");
    // While ProgramW6432 was unset, the name was looked up as given; once it is set, PROGRAMFILES
    // in capitals also yields its value.
    EXPECT_EQ(kqGetEnvironmentVariable(QStringLiteral("PROGRAMFILES")), QStringLiteral("/opt/x64"));
    qputenv("ProgramW6432", "");
    // An empty ProgramW6432 still replaces ProgramFiles, so the result is empty rather than
    // /opt/x86.
    EXPECT_EQ(kqGetEnvironmentVariable(QStringLiteral("ProgramFiles")), QString()) << "set but empty still wins";
    EXPECT_EQ(kqGetEnvironmentVariable(QStringLiteral("ProgramW6432")), QString());
}
