/*
 * Collects the area numbers already used by a control file's FileArea blocks and by FILES<n>.BBS
 * listings, and moves STARTAREA past them. NoteControlFileAreas has to run before
 * FindAreaCollision, which works from the adding flag and sorted numbers it leaves in the run
 * state and reports nothing when the flag is off. AskForFreeNumbers applies the collision's next
 * number, while StartAfterLastArea reads the control file itself and takes no account of listings.
 */
#include "driver/free_areas.h"

#include <algorithm>
#include <string_view>

#include "dialogs/message_box.h"
#include "primitives/dos_files.h"
#include "primitives/strings.h"
#include "scan/area_update.h"
#include "scan/number_text.h"

namespace tarvik {

namespace {


bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The number of a run of digits, held to the 16-bit range; -1 for none.
int16_t DigitsNumber(std::string_view digits) {
  if (digits.empty()) return -1;
  int32_t n = 0;
  for (const char ch : digits) {
    if (!IsDigit(ch)) return -1;
    // Capping at each digit, not at the end, keeps a long run of digits from overflowing the
    // 32-bit sum.
    n = std::min<int32_t>(kLastAreaNumber, n * 10 + (ch - '0'));
  }
  return static_cast<int16_t>(n);
}

// The numbers of the FILES<n>.BBS in the storage folder.
std::vector<int16_t> ListingNumbers(platform::Machine& m, const std::string& storage) {
  const std::string pattern = storage + "FILES*.BBS";
  std::vector<int16_t> numbers;
  const int16_t count = CountFiles(m, pattern);
  if (count <= 0) return numbers;
  NameArray names(count);
  ReadFileNames(m, pattern, names);
  for (const std::string& padded : names) {
    const std::string name = Trim(padded);
    // FILES and .BBS take 9 characters, so a longer name has something between them: FILES12.BBS
    // has 11, and the 2 characters from position 5 give 12. FILESX.BBS passes here but yields -1
    // and is dropped below.
    if (name.size() <= 9 || name.compare(name.size() - 4, 4, ".BBS") != 0) continue;
    const int16_t n = DigitsNumber(std::string_view(name).substr(5, name.size() - 9));
    if (n > 0) numbers.push_back(n);
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

}  // namespace

std::vector<int16_t> ReadAreaNumbers(platform::Machine& m, const std::string& name) {
  std::vector<int16_t> numbers;
  const int number = m.files.FreeFile();
  // A file that cannot be opened gives the same empty list as one without areas.
  if (number == 0 || m.files.Open(number, name, platform::FileMode::kInput) != 0) return numbers;
  std::string line;
  while (m.files.ReadLine(number, line)) {
    if (const int16_t area = FileAreaNumber(line); area > 0) numbers.push_back(area);
  }
  static_cast<void>(m.files.Close(number));  // a file read has nothing to report
  std::sort(numbers.begin(), numbers.end());
  // unique drops only neighbouring duplicates, so the sort must come first. FindAreaCollision also
  // needs the order, for back() as the highest and for its binary search.
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

void NoteControlFileAreas(Context& c, const std::string& name, bool adding) {
  c.run.AddingToControlFile = adding;
  // The list is replaced either way, so numbers from an earlier choice of file do not linger.
  c.run.ControlFileAreas = adding ? ReadAreaNumbers(c.machine, name) : std::vector<int16_t>{};
}

AreaCollision FindAreaCollision(Context& c) {
  const Settings& s = c.run.settings;
  auto name = [&c](const std::string& dos_name) { return ShownName(c.run, dos_name); };
  const std::vector<int16_t>& areas = c.run.ControlFileAreas;
  AreaCollision collision;
  if (!c.run.AddingToControlFile) return collision;
  const int16_t highest = areas.empty() ? 0 : areas.back();
  int16_t top = highest;
  if (s.STARTAREA <= highest) {
    collision.lines.push_back(name(s.CTLFILE) + " already has areas up to " +
                              BareNumberText(highest));
  }
  // A listing of a number the file does not know: another file's area, or
  // one taken out of this file by hand; the scan would replace it.
  bool first_orphan = true;
  for (const int16_t n : ListingNumbers(c.machine, s.STORAGE)) {
    if (n < s.STARTAREA || std::binary_search(areas.begin(), areas.end(), n)) continue;
    top = std::max(top, n);
    // Only the lowest orphan is named, and only if the highest-area line is not there already, but
    // each one raises top. With areas up to 10, STARTAREA 11 and listings 12 and 15, the message
    // names 12 and next is 16.
    if (first_orphan && s.STARTAREA > highest) {
      collision.lines.push_back(name(s.STORAGE + "FILES" + BareNumberText(n) + ".BBS") +
                                " belongs to no area of " + name(s.CTLFILE));
    }
    first_orphan = false;
  }
  collision.collides = !collision.lines.empty() || !first_orphan;
  collision.next = static_cast<int16_t>(std::min<int32_t>(kLastAreaNumber, int32_t{top} + 1));
  return collision;
}

bool AskForFreeNumbers(Context& c) {
  const AreaCollision collision = FindAreaCollision(c);
  if (!collision.collides) return true;
  // An update has chosen already: its new folders go after every number in
  // use.
  if (c.run.Update.active) {
    c.run.settings.STARTAREA = collision.next;
    return true;
  }
  std::string& text = c.run.MessageBuffer;
  text.clear();
  for (const std::string& line : collision.lines)
    text += FitBoxLine(line + ".") + c.run.LineSeparator;
  text += "Start this CD at " + BareNumberText(collision.next) + " (Y), or edit the settings (N)?";
  // On N, STARTAREA keeps its value for the form.
  if (AskYesNo(c.dialogs, text, kSchemeWarning) != -1) return false;
  c.run.settings.STARTAREA = collision.next;
  return true;
}

void StartAfterLastArea(Context& c) {
  Settings& s = c.run.settings;
  // With no control file yet, STARTAREA stays as the settings gave it.
  if (s.CTLFILE.empty() || !FileExists(c.machine, s.CTLFILE)) return;
  const std::vector<int16_t> areas = ReadAreaNumbers(c.machine, s.CTLFILE);
  if (!areas.empty())
    s.STARTAREA = static_cast<int16_t>(std::min<int32_t>(kLastAreaNumber, areas.back() + 1));
}

}  // namespace tarvik
