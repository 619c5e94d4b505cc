#include "scan/area_update.h"

#include <algorithm>
#include <utility>

#include "dialogs/message_box.h"
#include "platform/ascii.h"
#include "platform/dos/dos_errors.h"
#include "primitives/dos_files.h"
#include "scan/area_block.h"
#include "scan/number_text.h"

namespace tarvik {

namespace {

constexpr char kCtrlZ = '\x1a';
constexpr size_t kReadSize = 64 * 1024;

bool IsBlankOrTab(char ch) { return ch == ' ' || ch == '\t'; }

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && IsBlankOrTab(text.front())) text.remove_prefix(1);
  return text;
}

// When `line` starts with the keyword (in any case) as a word of its own,
// takes it and the blanks after it away.
bool TakeKeyword(std::string_view& line, std::string_view keyword) {
  if (line.size() < keyword.size()) return false;
  for (size_t i = 0; i < keyword.size(); ++i) {
    if (platform::AsciiUpper(line[i]) != keyword[i]) return false;
  }
  if (line.size() > keyword.size() && !IsBlankOrTab(line[keyword.size()])) return false;
  line = SkipBlanks(line.substr(keyword.size()));
  return true;
}

// A block line's value: what follows its keyword, without the blanks at
// its end.
std::string TrimmedValue(std::string_view value) {
  while (!value.empty() && IsBlankOrTab(value.back())) value.remove_suffix(1);
  return std::string(value);
}

// A Download value as the blocks are matched by it: DOS paths without regard
// to case, as DOS names them; a closing separator, which names the same
// folder, is left out (but for a root's).
std::string DownloadKey(std::string_view value, bool unix) {
  const char separator = unix ? '/' : '\\';
  const size_t root = unix ? 1 : 3;
  if (value.size() > root && value.back() == separator) value.remove_suffix(1);
  std::string key(value);
  if (!unix) platform::AsciiUpperInPlace(key);
  return key;
}

// The line from `at` up to the end of the text that is read (`limit`),
// without its line end; `next` becomes where the line after it starts.
std::string_view LineAt(const std::string& text, size_t at, size_t limit, size_t& next) {
  size_t end = text.find('\n', at);
  if (end == std::string::npos || end >= limit) {
    end = limit;
    next = limit;
  } else {
    next = end + 1;
  }
  std::string_view line(text.data() + at, end - at);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

void FindBlocks(ControlFileUpdate& update, bool unix) {
  const std::string& text = update.old_text;
  // DOS readers end a text file at a Ctrl-Z, and so does Maximus.
  const size_t limit = std::min(text.find(kCtrlZ), text.size());
  UpdatedBlock open;
  bool in_block = false;
  size_t next = 0;
  for (size_t at = 0; at < limit; at = next) {
    std::string_view line = LineAt(text, at, limit, next);
    if (const int16_t area = FileAreaNumber(line); area > 0) {
      // A block without its end before the next one is left as it stands.
      update.highest = std::max(update.highest, area);
      open = {};
      open.begin = at;
      open.area = area;
      in_block = true;
      continue;
    }
    if (!in_block) continue;
    line = SkipBlanks(line);
    if (TakeKeyword(line, "DOWNLOAD")) {
      open.download = TrimmedValue(line);
    } else if (TakeKeyword(line, "DESC")) {
      open.has_description = true;
      open.description = TrimmedValue(line);
    } else if (TakeKeyword(line, "END") && TakeKeyword(line, "FILEAREA")) {
      open.end = next;
      // The empty line that ends a block as this program writes it goes
      // with it.
      size_t after = next;
      if (next < limit && LineAt(text, next, limit, after).empty() && after > next) {
        open.end = after;
        open.empty_line_after = true;
        next = after;
      }
      in_block = false;
      if (open.download.empty()) continue;
      update.by_download.emplace_back(DownloadKey(open.download, unix),
                                      static_cast<int>(update.blocks.size()));
      update.blocks.push_back(std::move(open));
    }
  }
  // Stable, so that the blocks of one Download value keep the file's order.
  std::stable_sort(update.by_download.begin(), update.by_download.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

}  // namespace

int16_t FileAreaNumber(std::string_view line) {
  line = SkipBlanks(line);
  if (!TakeKeyword(line, "FILEAREA")) return -1;
  size_t end = 0;
  int32_t area = 0;
  for (; end < line.size() && line[end] >= '0' && line[end] <= '9'; ++end) {
    area = std::min<int32_t>(kLastAreaNumber, area * 10 + (line[end] - '0'));
  }
  // A name, not a number ("FileArea GAMES"), or a number run into a word.
  if (end == 0) return -1;
  if (end < line.size() && !IsBlankOrTab(line[end]) && line[end] != '%' && line[end] != ';') {
    return -1;
  }
  return area > 0 ? static_cast<int16_t>(area) : -1;
}

int ReadControlFileBlocks(Context& c, const std::string& name, ControlFileUpdate& update) {
  update = {};
  platform::DosFile file;
  int result = c.machine.dos.Open(name, platform::FileMode::kInput, file);
  std::string& text = update.old_text;
  while (result == platform::kOk) {
    const size_t at = text.size();
    text.resize(at + kReadSize);
    size_t got = 0;
    result = file.Read(text.data() + at, kReadSize, got);
    text.resize(at + got);
    if (got == 0) break;
  }
  if (result != platform::kOk) return result;
  FindBlocks(update, ForMaximusUnix(c.run.settings));
  return platform::kOk;
}

std::vector<int16_t> AreasOfThisCdrom(Context& c, const ControlFileUpdate& update) {
  platform::Machine& m = c.machine;
  const Settings& s = c.run.settings;
  std::vector<int16_t> areas;
  if (s.CDROM.empty()) return areas;
  const char letter = platform::AsciiUpper(s.CDROM[0]);
  const bool unix = ForMaximusUnix(s);
  // For Maximus for UNIX the blocks name host paths: those under the
  // drive's folder are its.
  const std::string root =
      unix ? MaximusPaths(m, s, std::string(1, letter) + ":\\", {}).download : std::string();
  for (const UpdatedBlock& block : update.blocks) {
    const std::string& value = block.download;
    bool ours = false;
    if (unix) {
      ours = value.rfind(root, 0) == 0 || value + "/" == root;
    } else if (value.size() >= 3 && platform::AsciiUpper(value[0]) == letter && value[1] == ':' &&
               value[2] == '\\') {
      // A folder of this CD-ROM holds a listing still; one that is not there,
      // or has none, is another CD's, scanned on the same drive letter. With
      // ADDFILES a folder of files is an area of its own too.
      const std::string folder = value.back() == '\\' ? value : value + "\\";
      ours = CountFiles(m, folder + s.FILESBBS) > 0 ||
             (s.ADDFILES != 0 && CountFiles(m, folder + "*.*") > 0);
    }
    if (ours) areas.push_back(block.area);
  }
  std::sort(areas.begin(), areas.end());
  return areas;
}

void OfferUpdate(Context& c) {
  RunState& run = c.run;
  if (!run.AddingToControlFile || run.ExistingControlFile != ControlFileChoice::kAsk) return;
  ControlFileUpdate update;
  if (ReadControlFileBlocks(c, run.settings.CTLFILE, update) != platform::kOk) return;
  const std::vector<int16_t> areas = AreasOfThisCdrom(c, update);
  if (areas.empty()) return;
  const std::string numbers =
      areas.front() == areas.back()
          ? BareNumberText(areas.front())
          : BareNumberText(areas.front()) + "-" + BareNumberText(areas.back());
  if (areas.size() == 1) {
    run.MessageBuffer = JoinLines(run, {"1 folder of this CD is area " + numbers + " already.",
                                        "Update it (Y) or add a new area (N)?"});
  } else {
    run.MessageBuffer =
        JoinLines(run, {std::to_string(areas.size()) + " folders of this CD are areas " +
                            numbers + " already.",
                        "Update them (Y) or add new areas (N)?"});
  }
  const bool yes = AskYesNo(c.dialogs, run.MessageBuffer, kSchemeWarning) == -1;
  run.MessageBuffer.clear();
  // Nothing has been written to the file yet: it can still be started anew.
  if (!yes || c.machine.files.StartAnew(run.ControlFileNumber) != platform::kOk) return;
  update.active = true;
  run.Update = std::move(update);
  NumberNewAreasAfterHighest(c);
}

void NumberNewAreasAfterHighest(Context& c) {
  Settings& s = c.run.settings;
  const ControlFileUpdate& update = c.run.Update;
  if (!update.active || s.STARTAREA > update.highest) return;
  s.STARTAREA = static_cast<int16_t>(std::min<int32_t>(kLastAreaNumber, update.highest + 1));
  // The file has the last number already: a folder new to it gets none,
  // as after a scan that gave the last one.
  if (update.highest == kLastAreaNumber) c.run.AreaNumbersUsedUp = true;
}

int16_t UpdatedAreaNumber(Context& c, const std::string& download, std::string& description) {
  ControlFileUpdate& update = c.run.Update;
  update.current = -1;
  const Settings& s = c.run.settings;
  const std::string key =
      DownloadKey(MaximusPaths(c.machine, s, download, {}).download, ForMaximusUnix(s));
  auto at =
      std::lower_bound(update.by_download.begin(), update.by_download.end(), key,
                       [](const auto& entry, const std::string& k) { return entry.first < k; });
  for (; at != update.by_download.end() && at->first == key; ++at) {
    UpdatedBlock& block = update.blocks[at->second];
    if (block.taken) continue;
    block.taken = true;
    update.current = at->second;
    if (block.has_description) description = block.description;
    return block.area;
  }
  return 0;
}

void KeepUpdatedBlock(Context& c, std::string block) {
  ControlFileUpdate& update = c.run.Update;
  if (update.current < 0) {
    update.added += block;
    return;
  }
  UpdatedBlock& old = update.blocks[update.current];
  // Where the old block had no empty line after it, none is put there.
  if (!old.empty_line_after) block.resize(block.size() - c.machine.files.LineEnd().size());
  old.text = std::move(block);
}

int WriteUpdatedControlFile(Context& c) {
  ControlFileUpdate& update = c.run.Update;
  if (!update.active || update.written || c.run.DryRun) return platform::kOk;
  update.written = true;
  const bool replaced = std::any_of(update.blocks.begin(), update.blocks.end(),
                                    [](const UpdatedBlock& b) { return !b.text.empty(); });
  // Left as it was: the file started anew is given nothing and goes.
  if (!replaced && update.added.empty()) return platform::kOk;
  platform::TextFiles& files = c.machine.files;
  const int number = c.run.ControlFileNumber;
  std::string* const out = files.TextBuffer(number);
  if (out == nullptr) return files.WriteText(number, {});
  const std::string& old = update.old_text;
  size_t from = 0;
  for (const UpdatedBlock& block : update.blocks) {
    if (block.text.empty()) continue;
    out->append(old, from, block.begin - from);
    out->append(block.text);
    from = block.end;
  }
  std::string_view rest = std::string_view(old).substr(from);
  if (!update.added.empty()) {
    // As when areas are added: a Ctrl-Z at the end would hide them from DOS
    // readers, and a last line without its end would swallow the first.
    if (!rest.empty() && rest.back() == kCtrlZ) rest.remove_suffix(1);
    out->append(rest);
    if (!out->empty() && out->back() != '\n' && out->back() != '\r') {
      out->append(files.LineEnd());
    }
    out->append(update.added);
  } else {
    out->append(rest);
  }
  // One piece: what does not fit is taken back whole, and the old file
  // stays.
  return files.Flush(number);
}

}  // namespace tarvik
