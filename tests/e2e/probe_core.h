// What the end-to-end probes share: how a test talks to them (one probe process for a whole
// test file, answering verbs read from its standard input), finding and reading the panel's
// windows, handing the panel a message and waiting until it has been handled, and the verbs
// every test file uses. Texts are in the ANSI code page (GBK).
#pragma once
#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace probe {

// What one verb prints, and what it complains of, sent back together as its answer.
class Reply {
 public:
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Complain(const char* format, ...) __attribute__((format(printf, 2, 3)));
  const std::string& Output() const { return output_; }
  const std::string& Complaints() const { return complaints_; }

 private:
  std::string output_;
  std::string complaints_;
};

// A verb's words after its name.
using Args = std::vector<std::string>;

struct Verb {
  const char* name;
  size_t leastArgs;
  int (*run)(const Args& args, Reply& reply);  // the exit code: 0 when it did what it was asked
  const char* usage;
};

struct VerbTable {
  const Verb* verbs;
  size_t count;
};

// The verbs every test file uses: waiting for, reading and closing the panel's window, its
// controls, messages to them and the panel's message boxes.
VerbTable CommonVerbs();

// With no arguments: serves verbs from standard input until it ends, one a line with a tab
// between the words; each answer is the line "<exit code> <output bytes> <complaint bytes>"
// followed by the output and the complaints. With arguments: runs that one verb, printing its
// output and complaints on standard output and error.
int Main(int argc, char** argv, std::initializer_list<VerbTable> tables);

// Unsigned and signed numbers as a verb's words give them (decimal, or hex with 0x).
unsigned long Number(const std::string& word);
long SignedNumber(const std::string& word);

// Window texts cross the process boundary as UTF-16 and are turned into the ANSI code page here.
std::string Narrow(const std::wstring& wide);
std::wstring Widen(const std::string& text);
std::string TextOf(HWND window);
void SetText(HWND window, const std::string& text);
std::string ClassOf(HWND window);

std::vector<HWND> Children(HWND parent);     // direct children, in z-order
std::vector<HWND> Descendants(HWND parent);  // every window below it
HWND ChildByText(HWND parent, const std::string& text);
HWND ChildByClass(HWND parent, const std::string& className);

// The first visible top-level window of the class, waited for up to timeoutMs.
HWND WaitForWindow(const char* className, DWORD timeoutMs);
// A window of the class that has a child with this id (or class), waited for up to timeoutMs: the
// window found first may be a panel that is going and has destroyed its controls already.
HWND ControlOf(const char* className, int id, DWORD timeoutMs);
HWND ChildOfClass(const char* className, const std::string& childClass, DWORD timeoutMs);

// The visible top-level windows of the process that owns `window`, other than `window` itself.
// A tooltip up under a resting pointer is a hint, not a window the process opened, and is left out.
std::vector<HWND> OtherWindowsOf(HWND window);

// How a message handed to the panel ended.
enum class Outcome {
  Handled,      // its handler returned
  WindowShown,  // the handler opened a window of its own (a modal box) and is still in it
  TimedOut,     // neither within the time
};
// Sends `message` from a thread of its own and waits until the panel has handled it or shows a
// window it did not show before: either is the panel's own answer that the message has been
// dealt with, so what it did (or did not do) can be looked at at once. `result` gets what the
// handler returned, when it returned.
Outcome SendAndWait(HWND target, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result = nullptr,
                    DWORD timeoutMs = 30000);
// "handled" or "window", printed as a verb's answer; a time-out is a complaint and exit code 1.
int ReportOutcome(Outcome outcome, Reply& reply);

}  // namespace probe
