/*
 * Runs the verbs of a probe process and supplies the window helpers they use. Main either runs one
 * verb from the command line or serves tab-separated verb lines from standard input; Run looks
 * each line's first word up in the given tables and hands the rest to the verb. A Reply collects
 * the verb's output and complaints, and Main sends both back behind a length header. The window
 * helpers read texts and classes, walk child and top-level windows, and poll until a window
 * appears. SendAndWait sends a message from a detached thread and polls until the handler returns
 * or a new window of that process shows up.
 */
#include "probe_core.h"

#include <commctrl.h>
#include <fcntl.h>
#include <io.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <thread>

#include "win_handles.h"

namespace probe {

namespace {

// Formats into the end of `to`. The first vsnprintf on a copy of the list only measures, because a
// va_list cannot be walked twice. The string is then grown by one extra byte for the terminator
// vsnprintf writes, and that byte is trimmed off again. A failed format or an empty result leaves
// `to` as it was.
void Append(std::string& to, const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, again);
  va_end(again);
  if (length <= 0) return;
  const size_t at = to.size();
  to.resize(at + size_t(length) + 1);
  std::vsnprintf(&to[at], size_t(length) + 1, format, args);
  to.resize(at + size_t(length));
}

// Every tab ends a word, so "a\t\tb" gives "a", "" and "b", and an empty line gives one empty
// word.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> words;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    words.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return words;
    start = tab + 1;
  }
}

// Earlier tables win: a name found in the first table is never looked up in the later ones.
const Verb* Find(std::initializer_list<VerbTable> tables, const std::string& name) {
  for (const VerbTable& table : tables)
    for (size_t i = 0; i < table.count; ++i)
      if (name == table.verbs[i].name) return &table.verbs[i];
  return nullptr;
}

int Run(std::initializer_list<VerbTable> tables, const std::vector<std::string>& words, Reply& reply) {
  const Verb* verb = words.empty() ? nullptr : Find(tables, words[0]);
  // A found verb means `words` is not empty, so size() - 1 cannot wrap. For example, "drop\t5\t6"
  // has two words after the name, fewer than the three "drop" needs, so it gets the list of every
  // verb and exit code 2.
  if (!verb || words.size() - 1 < verb->leastArgs) {
    reply.Complain("unknown verb or too few words: %s\nverbs:\n", words.empty() ? "" : words[0].c_str());
    for (const VerbTable& table : tables)
      for (size_t i = 0; i < table.count; ++i) reply.Complain("  %s %s\n", table.verbs[i].name, table.verbs[i].usage);
    return 2;
  }
  return verb->run(Args(words.begin() + 1, words.end()), reply);
}

// A '\r' is dropped, so CRLF and LF lines read alike. An empty line still returns true; only end
// of input with nothing read returns false, and a last line with no '\n' is still served.
bool ReadLine(std::string* line) {
  line->clear();
  for (int c; (c = std::fgetc(stdin)) != EOF;) {
    if (c == '\n') return true;
    if (c != '\r') line->push_back(char(c));
  }
  return !line->empty();
}

}  // namespace

void Reply::Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Append(output_, format, args);
  va_end(args);
}

void Reply::Complain(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Append(complaints_, format, args);
  va_end(args);
}

int Main(int argc, char** argv, std::initializer_list<VerbTable> tables) {
  if (argc > 1) {
    Reply reply;
    // The command-line words are the verb and its arguments, with no tab splitting.
    const int code = Run(tables, std::vector<std::string>(argv + 1, argv + argc), reply);
    std::fputs(reply.Output().c_str(), stdout);
    std::fputs(reply.Complaints().c_str(), stderr);
    return code;
  }
  // Answers are counted in bytes, so nothing may turn "\n" into "\r\n" on the way.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  for (std::string line; ReadLine(&line);) {
    if (line == "quit") break;
    Reply reply;
    const int code = Run(tables, Split(line), reply);
    // The two sizes tell the reader how many bytes of output and then of complaints follow. Both
    // go to standard output here, unlike the command-line case.
    std::printf("%d %u %u\n", code, unsigned(reply.Output().size()), unsigned(reply.Complaints().size()));
    std::fwrite(reply.Output().data(), 1, reply.Output().size(), stdout);
    std::fwrite(reply.Complaints().data(), 1, reply.Complaints().size(), stdout);
    std::fflush(stdout);
  }
  return 0;
}

// Base 0 means "0x1F" reads as hex, "017" as octal and "17" as decimal. A word that is not a
// number gives 0.
unsigned long Number(const std::string& word) { return std::strtoul(word.c_str(), nullptr, 0); }
long SignedNumber(const std::string& word) { return std::strtol(word.c_str(), nullptr, 0); }

std::string Narrow(const std::wstring& wide) {
  const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  // With a failed conversion `bytes` is 0, and the single-character buffer leaves an empty string
  // after the terminator is trimmed below.
  std::string text(static_cast<size_t>(bytes > 0 ? bytes : 1), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, &text[0], bytes, nullptr, nullptr);
  text.resize(text.size() - 1);
  return text;
}

std::wstring Widen(const std::string& text) {
  const int chars = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(chars > 0 ? chars : 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], chars);
  wide.resize(wide.size() - 1);
  return wide;
}

std::string TextOf(HWND window) {
  DWORD_PTR length = 0;
  // A window that does not answer within 5 s, or hangs, gives an empty text instead of blocking
  // the verb.
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return "";
  std::wstring wide(static_cast<size_t>(length) + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, wide.size(), reinterpret_cast<LPARAM>(&wide[0]), SMTO_ABORTIFHUNG, 5000,
                      &copied);
  // `copied` stays 0 if WM_GETTEXT fails, so that case also yields an empty string.
  wide.resize(static_cast<size_t>(copied));
  return Narrow(wide);
}

void SetText(HWND window, const std::string& text) {
  const std::wstring wide = Widen(text);
  SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

std::string ClassOf(HWND window) {
  char name[128] = "";
  // Longer class names are cut to fit the 128-character buffer. If the call fails, the name stays
  // the empty string it started as.
  GetClassNameA(window, name, sizeof name);
  return name;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  return children;
}

namespace {
// Returning TRUE keeps the enumeration going to the end.
BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}
}  // namespace

std::vector<HWND> Descendants(HWND parent) {
  std::vector<HWND> found;
  EnumChildWindows(parent, CollectWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

HWND ChildByText(HWND parent, const std::string& text) {
  for (HWND child : Children(parent))
    if (TextOf(child) == text) return child;
  return nullptr;
}

HWND ChildByClass(HWND parent, const std::string& className) {
  for (HWND child : Children(parent))
    if (ClassOf(child) == className) return child;
  return nullptr;
}

namespace {
// Looks for `found(window)` among the visible windows of a class until it gives one or the time is up.
template <typename Found>
HWND Await(const char* className, DWORD timeoutMs, Found found) {
  // Unsigned subtraction below keeps the time-out right even when the tick count wraps around.
  const DWORD start = GetTickCount();
  for (;;) {
    // Only the first window of the class is tried in each pass. If it does not pass `found`, the
    // next pass after 20 ms may find another one.
    HWND window = FindWindowA(className, nullptr);
    if (HWND hit = window ? found(window) : nullptr) return hit;
    if (GetTickCount() - start >= timeoutMs) return nullptr;
    Sleep(20);
  }
}
}  // namespace

HWND WaitForWindow(const char* className, DWORD timeoutMs) {
  return Await(className, timeoutMs, [](HWND window) { return IsWindowVisible(window) ? window : nullptr; });
}

HWND ControlOf(const char* className, int id, DWORD timeoutMs) {
  return Await(className, timeoutMs, [id](HWND window) { return GetDlgItem(window, id); });
}

HWND ChildOfClass(const char* className, const std::string& childClass, DWORD timeoutMs) {
  return Await(className, timeoutMs, [&](HWND window) { return ChildByClass(window, childClass); });
}

std::vector<HWND> OtherWindowsOf(HWND window) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  std::vector<HWND> all;
  std::vector<HWND> found;
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&all));
  for (HWND other : all) {
    DWORD process = 0;
    GetWindowThreadProcessId(other, &process);
    // Tooltips are skipped so that a hint appearing during a send is not taken for a new window.
    if (process == owner && other != window && IsWindowVisible(other) && ClassOf(other) != TOOLTIPS_CLASSA)
      found.push_back(other);
  }
  return found;
}

namespace {
// One message on its way, shared by the thread that sends it and the one that waits: when the
// handler opens a modal box the waiter answers first, and the sender finishes whenever the box
// has gone.
struct Delivery {
  HWND target;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  // The event is manual-reset, so once set it stays signalled for every later wait.
  win::Handle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};
}  // namespace

Outcome SendAndWait(HWND target, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result, DWORD timeoutMs) {
  const std::vector<HWND> before = OtherWindowsOf(target);
  const std::set<HWND> shownBefore(before.begin(), before.end());
  // Shared ownership keeps the Delivery alive for the detached thread, which may still be inside
  // SendMessageA after this function has returned WindowShown or TimedOut.
  auto delivery = std::make_shared<Delivery>();
  delivery->target = target;
  delivery->message = message;
  delivery->wParam = wParam;
  delivery->lParam = lParam;
  std::thread([delivery] {
    delivery->result = SendMessageA(delivery->target, delivery->message, delivery->wParam, delivery->lParam);
    SetEvent(delivery->done.Get());
  }).detach();
  const DWORD start = GetTickCount();
  for (;;) {
    // The handler's return is checked before new windows. A box the handler opened and already
    // closed therefore still counts as Handled.
    if (WaitForSingleObject(delivery->done.Get(), 20) == WAIT_OBJECT_0) {
      if (result) *result = delivery->result;
      return Outcome::Handled;
    }
    // Any visible window of that process that was absent before the send means the handler is
    // showing something of its own.
    for (HWND shown : OtherWindowsOf(target))
      if (!shownBefore.count(shown)) return Outcome::WindowShown;
    if (GetTickCount() - start >= timeoutMs) return Outcome::TimedOut;
  }
}

int ReportOutcome(Outcome outcome, Reply& reply) {
  switch (outcome) {
    // Both a finished handler and an open box count as an answer, with exit code 0.
    case Outcome::Handled: reply.Print("handled\n"); return 0;
    case Outcome::WindowShown: reply.Print("window\n"); return 0;
    case Outcome::TimedOut: break;
  }
  reply.Complain("the panel neither handled the message nor showed a window in time\n");
  return 1;
}

}  // namespace probe
