// The library's device numbers as outputs come and go, within a run and across runs (the store
// read back), written as steps: what the system lists, the numbers expected after it, and the
// numbers handed to the store.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "device_numbers.h"

using namespace bassengine;

namespace {

// "B* A C": outputs named B, A and C, listed in that order, B the default. An output's id is
// made from its name.
std::vector<OutputDevice> Listing(const std::string& text) {
  std::vector<OutputDevice> listed;
  std::istringstream in(text);
  for (std::string word; in >> word;) {
    OutputDevice d;
    d.isDefault = word.back() == '*';
    if (d.isDefault) word.pop_back();
    d.name = word;
    d.id = L"{id-" + std::wstring(word.begin(), word.end()) + L"}";
    d.driver = "drv-" + word;
    listed.push_back(d);
  }
  return listed;
}

// The outputs numbered 2 and up, in order: a name, "-" after it when not present, "_" for a number
// no output has. "A B- C" is 2 = A, 3 = B (gone), 4 = C.
std::string Numbering(const DeviceNumbers& numbers) {
  std::string text;
  for (int n = 2; n <= numbers.Highest(); ++n) {
    if (!text.empty()) text += ' ';
    const NumberedOutput* output = numbers.At(n);
    text += !output ? "_" : std::string(output->name) + (output->present ? "" : "-");
  }
  return text;
}

// "3=C 5=D": the numbers given, as the store is handed them.
std::string Given(const std::vector<RememberedNumber>& given) {
  std::string text;
  for (const RememberedNumber& r : given) text += (text.empty() ? "" : " ") + std::to_string(r.number) + "=" + r.name;
  return text;
}

struct Step {
  const char* listed;     // what the system lists now
  const char* numbering;  // the numbers after it
  const char* given;      // numbers handed to the store
  const char* byDefault;  // the present default output's name ("" for none)
};

struct Story {
  const char* what;
  std::vector<RememberedNumber> stored;  // read back from the store before the first listing
  std::vector<Step> steps;
};

std::vector<RememberedNumber> Stored(const std::vector<std::pair<int, std::string>>& entries) {
  std::vector<RememberedNumber> stored;
  for (const auto& [number, name] : entries)
    stored.push_back(RememberedNumber{L"{id-" + std::wstring(name.begin(), name.end()) + L"}", number, name});
  return stored;
}

TEST(DeviceNumbers, OutputsKeepTheirNumbersAsTheyComeAndGoAndAcrossRuns) {
  const Story stories[] = {
      {"first run: numbered by name, whatever the listing's order or the default",
       {},
       {{"B* C A", "A B C", "2=A 3=B 4=C", "B"},
        {"A B* C", "A B C", "", "B"},
        // C unplugged: keeps its number and reads as gone.
        {"A* B", "A B C-", "", "A"},
        // D plugged in: the next free number, not the gone one's.
        {"D A* B", "A B C- D", "5=D", "A"},
        // C back, and the default now: its own number again.
        {"C* A B D", "A B C D", "", "C"},
        {"", "A- B- C- D-", "", ""}}},
      {"the next run: the stored numbers hold whichever output is the default, absent ones read as gone",
       Stored({{2, "A"}, {3, "B"}, {4, "C"}, {5, "D"}}),
       {{"D* E A", "A B- C- D E", "6=E", "D"}, {"B E* A", "A B C- D- E", "", "E"}}},
      {"two outputs first seen together: in order of name, after the stored ones",
       Stored({{2, "Z"}}),
       {{"Y X Z*", "Z X Y", "3=X 4=Y", "Z"}}},
      {"a store with clashes: a number or id taken already, or a number below 2, is ignored",
       Stored({{2, "P"}, {2, "Q"}, {3, "P"}, {1, "R"}, {0, "S"}}),
       {{"R Q* P", "P Q R", "3=Q 4=R", "Q"}}},
      {"a gap in the store is filled by the next output first seen",
       Stored({{2, "A"}, {4, "C"}}),
       {{"A B", "A B C-", "3=B", ""}, {"E A B", "A B C- E", "5=E", ""}}},
      {"no output at all", {}, {{"", "", "", ""}}},
  };
  for (const Story& run : stories) {
    DeviceNumbers numbers;
    numbers.Remember(run.stored);
    for (size_t i = 0; i < run.steps.size(); ++i) {
      const Step& step = run.steps[i];
      const std::string where = std::string(run.what) + ", step " + std::to_string(i) + " (" + step.listed + ")";
      const std::vector<OutputDevice> listed = Listing(step.listed);
      EXPECT_EQ(Given(numbers.Update(listed)), step.given) << where;
      EXPECT_TRUE(numbers.KnowsAll(listed)) << where;
      EXPECT_EQ(Numbering(numbers), step.numbering) << where;
      const NumberedOutput* byDefault = numbers.Default();
      EXPECT_EQ(byDefault ? std::string(byDefault->name) : "", step.byDefault) << where;
      EXPECT_EQ(numbers.At(kDefaultOutputNumber), nullptr) << where << ": 1 is the default, no output's own";
      EXPECT_EQ(numbers.At(numbers.Highest() + 1), nullptr) << where;
    }
  }
}

TEST(DeviceNumbers, NamesHandedOutStayValidWhenAnOutputIsRenamedOrListedAgain) {
  DeviceNumbers numbers;
  numbers.Update(Listing("Speakers* Cable"));
  const char* speakers = numbers.At(3)->name;
  const char* driver = numbers.At(3)->driver;
  ASSERT_STREQ(speakers, "Speakers");
  std::vector<OutputDevice> renamed = Listing("Speakers Cable*");
  renamed[0].name = "Front speakers";
  for (int i = 0; i < 50; ++i) numbers.Update(Listing("Other" + std::to_string(i) + " Speakers"));
  numbers.Update(renamed);
  EXPECT_STREQ(numbers.At(3)->name, "Front speakers") << "the name it has now is shown";
  EXPECT_STREQ(speakers, "Speakers") << "a name handed out earlier reads as other bytes";
  EXPECT_STREQ(driver, "drv-Speakers");
  EXPECT_FALSE(numbers.KnowsAll(Listing("Speakers New")));
}

}  // namespace
