/*
 * Text rules on raw GBK bytes. GbkCharBytes measures one character from the lead and trail byte
 * ranges, and the other functions walk strings character by character with it, so slot numbers,
 * separators and cut names never split a double-byte character.
 */
#include "slot_text.h"

#include <cstring>

#include "integer_rule.h"

namespace custom {

namespace {

bool IsLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }
bool IsTrailByte(unsigned char byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }

}  // namespace

size_t GbkCharBytes(const std::string& text, size_t at) {
  if (at + 1 < text.size() && IsLeadByte(static_cast<unsigned char>(text[at])) &&
      IsTrailByte(static_cast<unsigned char>(text[at + 1])))
    return 2;
  return 1;
}

// The walk stops at the first character that would pass maxBytes. For example, "ab" followed by a
// two-byte character, with maxBytes 3, gives 2.
size_t WholeCharPrefixBytes(const std::string& text, size_t maxBytes) {
  size_t end = 0;
  while (end < text.size()) {
    const size_t next = end + GbkCharBytes(text, end);
    if (next > maxBytes) break;
    end = next;
  }
  return end;
}

int SlotNumber(const std::string& layoutName) {
  const size_t prefixBytes = std::strlen(kSlotPrefix);
  if (layoutName.compare(0, prefixBytes, kSlotPrefix) != 0) return 0;
  const std::string rest = layoutName.substr(prefixBytes);
  size_t taken = 0;
  // Characters are counted, not bytes, so a double-byte character after the prefix is taken whole,
  // and "123" is cut to "12".
  for (int i = 0; i < 2 && taken < rest.size(); ++i) taken += GbkCharBytes(rest, taken);
  return settings::ParseInteger(rest.substr(0, taken));
}

std::string ProposedName(const std::string& path) {
  size_t nameStart = 0;
  for (size_t at = 0; at < path.size(); at += GbkCharBytes(path, at)) {
    if (path[at] == '\\' || path[at] == '/') nameStart = at + 1;
  }
  // A path that ends in a separator gives an empty name.
  const std::string name = path.substr(nameStart);
  return name.substr(0, WholeCharPrefixBytes(name, kProposedNameBytes));
}

}  // namespace custom
