/*
 * Turns an error code into one line of text for messages about failed system calls or crashes.
 * osErrorText does the work: -1 becomes the thread's last error, 0 gives "No Error.", a code the
 * system has a message for gives "Error <code>: <message>.", and any other code goes to
 * exceptionCodeText and its fixed table. Carriage returns and line feeds become blanks.
 * kqLastOSError8 keeps the bytes, while kqLastOSError decodes them with the local 8-bit codec;
 * each then cuts the text to its own capacity.
 */
#include "kqOSError.h"

#include "kqPlatformErrors.h"
#include "kqStringQt.h"

#include <QString>
#include <algorithm>
#include <array>
#include <string>

namespace {

// One row of the exception table: a 32-bit code and the fixed text shown for it.
struct ExceptionText {
    uint32_t code;
    const char* text;
};

// exceptionCodeText searches this array in order, so if a code appears twice the first row wins.
// The declared size must equal the number of rows given, because any extra element would hold code
// 0 and a null text.
constexpr std::array<ExceptionText, 20> exceptionTexts{{
    {0x80000002, "EXCEPTION: The thread tried to read or write data that is misaligned on hardware that does not "
                 "provide alignment. For example, 16-bit values must be aligned on 2-byte boundaries; 32-bit "
                 "values on 4-byte boundaries, and so on."},
    {0x80000003, "EXCEPTION: A breakpoint was encountered."},
    {0x80000004, "EXCEPTION: A trace trap or other single-instruction mechanism signaled that one instruction has "
                 "been executed."},
    {0xC0000005, "EXCEPTION: The thread tried to read from or write to a virtual address for which it does not "
                 "have the appropriate access. (Possible NULL Pointer)"},
    {0xC0000006, "EXCEPTION: The thread tried to access a page that was not present, and the system was unable to "
                 "load the page. For example, this exception might occur if a network connection is lost while "
                 "running a program over the network."},
    {0xC000001D, "EXCEPTION: The thread tried to execute an invalid instruction."},
    {0xC0000025, "EXCEPTION: The thread tried to continue execution after a noncontinuable exception occurred."},
    {0xC0000026, "EXCEPTION: An exception handler returned an invalid disposition to the exception dispatcher. "
                 "Programmers using a high-level language such as C should never encounter this exception."},
    {0xC000008C, "EXCEPTION: The thread tried to access an array element that is out of bounds and the underlying "
                 "hardware supports bounds checking."},
    {0xC000008D, "EXCEPTION: One of the operands in a floating-point operation is denormal. A denormal value is "
                 "one that is too small to represent as a standard floating-point value."},
    {0xC000008E, "EXCEPTION: The thread tried to divide a floating-point value by a floating-point divisor of "
                 "zero."},
    {0xC000008F, "EXCEPTION: The result of a floating-point operation cannot be represented exactly as a decimal "
                 "fraction."},
    {0xC0000090, "EXCEPTION: This exception represents any floating-point exception not included in this list."},
    {0xC0000091, "EXCEPTION: The exponent of a floating-point operation is greater than the magnitude allowed by "
                 "the corresponding type."},
    {0xC0000092, "EXCEPTION: The stack overflowed or underflowed as the result of a floating-point operation."},
    {0xC0000093, "EXCEPTION: The exponent of a floating-point operation is less than the magnitude allowed by the "
                 "corresponding type."},
    {0xC0000094, "EXCEPTION: The thread tried to divide an integer value by an integer divisor of zero."},
    {0xC0000095, "EXCEPTION: The result of an integer operation caused a carry out of the most significant bit of "
                 "the result."},
    {0xC0000096, "EXCEPTION: The thread tried to execute an instruction whose operation is not allowed in the "
                 "current machine mode."},
    {0xC00000FD, "EXCEPTION: The thread used up its stack."},
}};

// The whole text of an error, before it is cut to its capacity.
std::string osErrorText(int code) {
    // The last error is read before errorMessage runs, because that call could change it.
    if (code == -1) code = kqPlatform::lastErrorCode();
    if (code == 0) return "No Error.";
    std::string text;
    const std::string message = kqPlatform::errorMessage(code);
    // An empty system message means the system does not know the code. The same bits are then read
    // as unsigned and looked up in the exception table; for example, an int from a crash handler
    // holding 0xC0000005 finds its access-violation text.
    if (message.empty()) {
        text = exceptionCodeText(uint32_t(code)).c_str();
    } else {
        text = "Error " + std::to_string(code) + ": " + message + ".";
    }
    // Both kinds of line break are replaced, so "a\r\nb" becomes "a  b" (two blanks) and the text
    // stays on one line.
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

}  // namespace

// Without a table hit, the code is printed as signed. For example, 0xC0000001 is shown as "ERROR
// code -1073741823. (No system message found)".
_kqString8_allSize<500> exceptionCodeText(uint32_t code) {
    for (const ExceptionText& entry : exceptionTexts)
        if (entry.code == code) return _kqString8_allSize<500>(entry.text);
    const std::string text = "ERROR code " + std::to_string(int32_t(code)) + ". (No system message found)";
    return _kqString8_allSize<500>(text.c_str());
}

// The full text is built first and then cut to 250 bytes by the fixed-size string.
_kqString8_allSize<250> kqLastOSError8(int code) { return _kqString8_allSize<250>(osErrorText(code).c_str()); }

_kqString<500> kqLastOSError(int code) {
    // The system message arrives in the local 8-bit encoding, so it is decoded before the text is
    // cut to 500 UTF-16 units.
    return _kqString<500>(QString::fromLocal8Bit(osErrorText(code)));
}
