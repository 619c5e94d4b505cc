#include "driver/maximus_warnings.h"

#include <string_view>

#include "dialogs/message_box.h"
#include "driver/settings_validation.h"
#include "primitives/keyboard_timer.h"

namespace tarvik {

namespace {

// The most text lines a message box holds with a key request below them.
constexpr size_t kBoxLines = 19;

// The second lines of the warnings that take two: what Maximus then does.
constexpr char kNoFlags[] = "It gives the area no flags at all (CD is Slow, Staged and NoNew).";
constexpr char kClosed[] = "It closes the area to everybody but the sysop.";
constexpr char kKeysMisread[] = "Maximus does not read the keys as meant.";
constexpr char kListDates[] = "TYPE=CD DateList shows the listing's";

bool ContinuesWarning(const std::string& line) {
  return line == kNoFlags || line == kClosed || line == kKeysMisread || line == kListDates;
}

// The words that Maximus's control-file compiler takes on a Type line
// (case-blind, one at a time); CD stands for Slow, Staged and NoNew.
constexpr std::string_view kTypeWords[] = {
    "SLOW",     "STAGED",   "NONEW",    "CD",        "HIDDEN", "DATEAUTO", "DATEMANUAL",
    "DATELIST", "FREETIME", "FREESIZE", "FREEBYTES", "FREE",   "NOINDEX"};

// The classes of Maximus's standard access file.
constexpr std::string_view kClasses[] = {"TRANSIENT", "DEMOTED",   "LIMITED", "NORMAL",
                                         "WORTHY",    "PRIVIL",    "FAVORED", "EXTRA",
                                         "CLERK",     "ASSTSYSOP", "SYSOP",   "HIDDEN"};

bool IsKnown(std::string_view word, const std::string_view* words, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (words[i] == word) return true;
  }
  return false;
}

bool IsNumber(std::string_view text) {
  if (text.empty()) return false;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') return false;
  }
  return true;
}

bool IsKey(char ch) { return (ch >= '1' && ch <= '8') || (ch >= 'A' && ch <= 'X'); }

// A value that Maximus reads only up to its first % or ; (the start of a
// comment in a control file).
std::string_view BeforeComment(std::string_view value) {
  return value.substr(0, std::min(value.size(), value.find_first_of("%;")));
}

// The words of a Type line as Maximus reads them.
std::vector<std::string_view> TypeWords(const std::string& type) {
  std::vector<std::string_view> words;
  const std::string_view read = BeforeComment(type);
  size_t at = 0;
  while (at < read.size()) {
    const size_t start = read.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    const size_t end = std::min(read.size(), read.find_first_of(" \t", start));
    words.push_back(read.substr(start, end - start));
    at = end;
  }
  return words;
}

void TypeWarnings(const std::string& type, std::vector<std::string>& lines) {
  std::string unknown;
  for (const std::string_view word : TypeWords(type)) {
    if (!IsKnown(word, kTypeWords, std::size(kTypeWords))) {
      if (!unknown.empty()) unknown += ' ';
      unknown += word;
    }
  }
  if (unknown.empty()) return;
  lines.push_back(FitBoxLine("TYPE: Maximus knows no type " + unknown + ";"));
  lines.push_back(kNoFlags);
}

// Without DateList or DateManual in its Type, Maximus shows each file's
// size and date from the disk before the listing's text: the size and date
// GETDATE puts in that text are shown a second time.
void DateWarnings(const Settings& s, std::vector<std::string>& lines) {
  if (s.GETDATE == 0) return;
  for (const std::string_view word : TypeWords(s.TYPE)) {
    if (word == "DATELIST" || word == "DATEMANUAL") return;
  }
  lines.push_back("GETDATE: Maximus shows the size and date twice;");
  lines.push_back(kListDates);
}

void AccessWarnings(const std::string& access, std::vector<std::string>& lines) {
  const std::string_view read = BeforeComment(access);
  const size_t slash = read.find('/');
  const std::string_view level = read.substr(0, std::min(read.size(), slash));
  if (!IsNumber(level) && !IsKnown(level, kClasses, std::size(kClasses))) {
    lines.push_back(level.empty()
                        ? std::string("ACCESS names no class;")
                        : FitBoxLine("ACCESS: Maximus knows no class " + std::string(level) + ";"));
    lines.push_back(kClosed);
  }
  if (slash == std::string_view::npos) return;
  std::string wrong;
  for (const char ch : read.substr(slash + 1)) {
    if (!IsKey(ch) && wrong.find(ch) == std::string::npos) wrong += ch;
  }
  if (wrong.empty()) return;
  lines.push_back(FitBoxLine("ACCESS: " + wrong +
                             (wrong.size() == 1 ? " is no key" : " are no keys") +
                             " (keys are 1-8 and A-X);"));
  lines.push_back(kKeysMisread);
}

}  // namespace

std::vector<std::string> MaximusWarnings(const Settings& s) {
  std::vector<std::string> lines;
  TypeWarnings(s.TYPE, lines);
  AccessWarnings(s.ACCESS, lines);
  DateWarnings(s, lines);
  const std::pair<const char*, const std::string*> cut[] = {{"TYPE", &s.TYPE},
                                                            {"ACCESS", &s.ACCESS},
                                                            {"STORAGE", &s.STORAGE},
                                                            {"UPLOAD", &s.UPLOAD},
                                                            {"CTLFILE", &s.CTLFILE}};
  for (const auto& [key, value] : cut) {
    const std::string_view read = BeforeComment(*value);
    if (read.size() == value->size()) continue;
    lines.push_back(FitBoxLine(std::string(key) + ": Maximus ends a line at '" +
                               (*value)[read.size()] + "' and reads only \"" + std::string(read) +
                               "\""));
  }
  return lines;
}

bool ShowMaximusWarnings(Context& c) {
  platform::Machine& m = c.machine;
  const std::vector<std::string> lines = MaximusWarnings(c.run.settings);
  if (lines.empty()) return true;
  std::string& text = c.run.MessageBuffer;
  // An empty line between two warnings where the box has room for them, so
  // that each warning stands apart (and is one line of its own where the
  // box is printed as text, in a batch run).
  size_t warnings = 0;
  for (const std::string& line : lines) warnings += ContinuesWarning(line) ? 0 : 1;
  const bool apart = 2 + lines.size() + (warnings - 1) + 2 <= kBoxLines;
  text = "Maximus will not read these settings as meant:";
  text += c.run.LineSeparator;
  for (const std::string& line : lines) {
    if (apart && &line != &lines.front() && !ContinuesWarning(line)) text += c.run.LineSeparator;
    text += c.run.LineSeparator + line;
  }
  // Where nobody can press a key (a batch run) the box only informs.
  text += c.run.LineSeparator + c.run.LineSeparator +
          (m.backend().HasKeyboard() ? "Press <ESC> to edit the settings, <ANY KEY> to scan."
                                     : "Press <ANY KEY> to continue.");
  ShowMessage(c.dialogs, text, kSchemeWarning, kModeKeep);
  m.console.Locate(1, 1);
  m.console.ShowCursor(false);
  const bool scan = WaitForKeyText(m) != "\x1b";
  ShowMessage(c.dialogs, text, kSchemeWarning, kModeRemove);
  return scan;
}

}  // namespace tarvik
