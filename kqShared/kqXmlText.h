#pragma once
// Texts that went through an XML or HTML escape, e.g. command-line arguments written by
// the farm's other programs.

#include <QString>

// "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" and numeric references ("&#233;",
// "&#xE9;") become their characters; anything else, including an unknown or
// unterminated reference, stays as it stands. A text without '&' comes back unchanged.
QString fromXmlString(const QString& text);
