#pragma once
// Which application style a farm program starts with: the configuration's UIcolor,
// then the command line's appearance switches.

#include <optional>

class _kqCommandLine;

struct kqStyleChoice {
    bool dark = false;
    bool easter = false;
    bool viola = false;
    std::optional<int> fontSize;  // -defaultFontSize
};

// UIcolor 0 light, 1 dark, 2 viola, anything else defaultDark. Then each argument after
// the program, the first match deciding for it (ignoring case): contains -easterUI →
// easter, not dark; -darkUI → dark; -girlyUI or -violaUI → viola; -lightUI → not dark;
// equals -defaultFontSize with a decimal integer after it → that font size.
kqStyleChoice chooseStyle(int uiColor, bool defaultDark, const _kqCommandLine& commandLine);
