// How every integer stored as text is read back: GBK full-width forms count as their ASCII
// characters, leading white space is skipped, then an optional sign and decimal digits; 0 when
// there are no digits. Portable: no window code.
#pragma once
#include <string>

namespace settings {

// Maps the GBK full-width characters (A3A1..A3FE) and the ideographic space (A1A1) to ASCII and
// leaves every other character as it is.
std::string MapFullWidthToAscii(const std::string& text);

// The integer rule; values beyond the 32-bit range saturate.
int ParseInteger(const std::string& text);

}  // namespace settings
