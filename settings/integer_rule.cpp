/*
 * Maps GBK full-width text to ASCII, then parses it as a saturating decimal integer. ParseInteger
 * maps first, so a full-width sign or digit counts the same as its ASCII form.
 */
#include "integer_rule.h"

#include <climits>

namespace settings {

namespace {
bool IsGbkLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
}  // namespace

std::string MapFullWidthToAscii(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // A lead byte with no byte after it is copied alone.
    if (!IsGbkLeadByte(lead) || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    // Walk whole double-byte characters so a trail byte is never read as ASCII.
    const auto trail = static_cast<unsigned char>(text[i + 1]);
    // Full-width forms sit 0x80 above ASCII: A3 B1 gives 0x31, the digit 1.
    if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
      out += static_cast<char>(trail - 0x80);
    } else if (lead == 0xA1 && trail == 0xA1) {
      out += ' ';
    } else {
      out += text[i];
      out += text[i + 1];
    }
    ++i;
  }
  return out;
}

int ParseInteger(const std::string& text) {
  const std::string ascii = MapFullWidthToAscii(text);
  size_t i = 0;
  while (i < ascii.size() && IsSpace(ascii[i])) ++i;
  bool negative = false;
  // A sign followed by no digits still yields 0.
  if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-')) negative = ascii[i++] == '-';
  long long value = 0;
  for (; i < ascii.size() && ascii[i] >= '0' && ascii[i] <= '9'; ++i) {
    value = value * 10 + (ascii[i] - '0');
    // Capping at INT_MAX + 1 keeps long digit runs from overflowing. It also lets "-2147483648"
    // reach INT_MIN exactly, while "99999999999" ends as INT_MAX.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace settings
