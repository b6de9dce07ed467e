// The text rules of the custom slots: the slot number in a button's layout name and the name
// proposed for a chosen file. Portable (no window code). Texts are GBK (code page 936).
#pragma once
#include <cstddef>
#include <string>

namespace custom {

constexpr const char* kSlotPrefix = "按钮_自定义音效_";
constexpr int kSlotCount = 30;
constexpr size_t kProposedNameBytes = 30;

// The bytes of the GBK character that starts at text[at]: 2 for a lead byte followed by a valid
// trail byte, else 1 (a lone lead byte at the end counts as one byte of its own).
size_t GbkCharBytes(const std::string& text, size_t at);

// The length of the longest start of text that is at most maxBytes long and ends on a whole
// character: a double-byte character is never split.
size_t WholeCharPrefixBytes(const std::string& text, size_t maxBytes);

// The slot's number: the decimal value of the (at most two) characters after kSlotPrefix; 0 for a
// name without the prefix or without digits there.
int SlotNumber(const std::string& layoutName);

// The name proposed for a chosen file: what follows the last "\" or "/" of the path (the file
// name with its extension), cut at the last whole character within kProposedNameBytes bytes.
// Separators are looked for character by character, so a trail byte 0x5C is no separator.
std::string ProposedName(const std::string& path);

}  // namespace custom
