// How the library numbers outputs. Device 1 is the system's default output, whichever that is
// now. Every real output has a number of its own from 2 on, kept for the life of the process
// (one that goes away keeps it and reads as not present) and across runs (the numbers given are
// remembered per user and read back). Outputs seen for the first time take the lowest numbers no
// known output has, in order of name (then id), so an output that appears never shifts the
// others, whatever the order the system lists them in and whichever is the default.
#pragma once
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "backend.h"

namespace bassengine {

constexpr int kDefaultOutputNumber = 1;

// One output the library has numbered.
struct NumberedOutput {
  std::wstring id;
  const char* name = "";    // valid for the life of the process
  const char* driver = "";  // likewise
  bool present = false;     // listed by the system at the last look
  bool isDefault = false;   // the system's default at the last look
};

// A number given in this run or an earlier one, as the per-user store keeps it.
struct RememberedNumber {
  std::wstring id;
  int number = 0;
  std::string name;
};

class DeviceNumbers {
 public:
  // Numbers read back from the store. One that clashes with a known output's (its id or its
  // number), or is below 2, is ignored. The outputs read back are known as not present.
  void Remember(const std::vector<RememberedNumber>& stored);
  // Whether every output in `listed` has a number already.
  bool KnowsAll(const std::vector<OutputDevice>& listed) const;
  // Takes the system's current outputs. Returns the ones numbered just now, for the store.
  std::vector<RememberedNumber> Update(const std::vector<OutputDevice>& listed);

  // The highest number in use: 1 while no real output is known.
  int Highest() const { return byNumber_.empty() ? kDefaultOutputNumber : byNumber_.rbegin()->first; }
  // The output with `number` (2 and up); nullptr for a number no output has.
  const NumberedOutput* At(int number) const;
  // The present output the system has as its default; nullptr when there is none.
  const NumberedOutput* Default() const;

 private:
  const char* Keep(const std::string& text);
  NumberedOutput* Find(const std::wstring& id);
  int LowestFree() const;

  std::map<int, NumberedOutput> byNumber_;
  std::deque<std::string> texts_;  // never shrinks, never moves: the names handed out
};

}  // namespace bassengine
