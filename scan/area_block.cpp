#include "scan/area_block.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "dialogs/field_editor.h"
#include "dialogs/field_step.h"
#include "dialogs/message_box.h"
#include "platform/pc_keys.h"
#include "primitives/screen.h"
#include "primitives/strings.h"
#include "scan/area_notices.h"
#include "scan/area_update.h"
#include "scan/number_text.h"

namespace tarvik {
namespace {

constexpr int16_t kFieldRow = 17;
constexpr int16_t kFieldColumn = 20;
constexpr int16_t kFieldWidth = 40;
constexpr int16_t kDescriptionFieldType = 6;

const char* const kKeywords[] = {"Type            ", "ACS             ", "Desc            ",
                                 "Download        ", "Upload          ", "FileList        "};
// Every keyword above is this wide.
constexpr size_t kKeywordWidth = 16;
constexpr std::string_view kIndent = "    ";
constexpr std::string_view kHead = "FileArea";
constexpr std::string_view kEnd = "End FileArea";
// Maximus reads a line of a block into 120 bytes: what follows the 119th
// character is read as a line of its own.
constexpr size_t kLongestLine = 119;

std::string Padded(const std::string& value) {
  if (value.size() >= 40) return value;
  return value + std::string(40 - value.size(), ' ');
}

// The host path that a DOS path names, as Maximus for UNIX must be given
// it; a closing backslash stays a closing slash. A file not made yet (the
// output listing, before its area is converted) is named as it will be
// made. A path the drive map cannot resolve stays as it is.
std::string HostPath(platform::Machine& m, const std::string& dos_path) {
  std::string host;
  if (m.dos.Resolve(dos_path, true, host) != platform::kOk) return dos_path;
  if (!dos_path.empty() && dos_path.back() == '\\' && (host.empty() || host.back() != '/')) {
    host += '/';
  }
  return host;
}

// Whether Maximus for UNIX reads `host` as the path it is. Its control-file
// compiler reads a line up to its first '%' or ';' and splits it into lines
// at every LF (and at 119 characters, told apart by the caller); its file
// calls turn every backslash into a slash and drop the first two characters
// of a path whose second one is a colon (a DOS drive). A control character
// breaks the block's lines or lands in the path. Download and Upload lose
// their trailing blanks (Upload's value always ends in a slash).
bool UnixReads(std::string_view host) {
  for (const char ch : host) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7f || ch == '\\' || ch == '%' || ch == ';') return false;
  }
  return !(host.size() > 1 && host[1] == ':') && !(!host.empty() && host.back() == ' ');
}

}  // namespace

std::string UnixSkipReason(const Settings& s, const BlockPaths& paths,
                           const std::string& download_path, const std::string& file_list_path) {
  if (!ForMaximusUnix(s)) return {};
  // The folder's own path first: it is the one a CD decides.
  const std::pair<const std::string*, const std::string*> values[] = {
      {&download_path, &paths.download},
      {&s.UPLOAD, &paths.upload},
      {&file_list_path, &paths.file_list}};
  for (const auto& [dos, host] : values) {
    if (!UnixReads(*host)) return *dos + " has a name Maximus for UNIX cannot read";
  }
  // A longer line is read as two, its rest as a statement of its own: the
  // Download line, and the Desc line that carries the DOS path (a typed
  // description is shorter).
  const size_t longest_path = std::max(paths.download.size(), download_path.size());
  if (kIndent.size() + kKeywordWidth + longest_path > kLongestLine) {
    return download_path + " has a path too long for Maximus for UNIX";
  }
  return {};
}

bool ForMaximusUnix(const Settings& s) { return s.MAXIMUS == "UNIX"; }

BlockPaths MaximusPaths(platform::Machine& m, const Settings& s, const std::string& download_path,
                        const std::string& file_list_path) {
  if (!ForMaximusUnix(s)) return {download_path, s.UPLOAD, file_list_path};
  return {HostPath(m, download_path), HostPath(m, s.UPLOAD), HostPath(m, file_list_path)};
}

void AppendAreaBlock(std::string& out, const Settings& s, int16_t area,
                     const std::string& description, const BlockPaths& paths,
                     std::string_view line_end) {
  const std::string* values[] = {&s.TYPE,         &s.ACCESS,     &description,
                                 &paths.download, &paths.upload, &paths.file_list};
  char number[kNumberTextRoom];
  const std::string_view number_text(number,
                                     static_cast<size_t>(PutNumberText(number, area) - number));
  // The block's size first, so that it is made in place in one piece.
  size_t size = kHead.size() + number_text.size() + kEnd.size() + 3 * line_end.size();
  for (const std::string* value : values) {
    size += kIndent.size() + kKeywordWidth + value->size() + line_end.size();
  }
  const size_t at = out.size();
  out.resize(at + size);
  char* to = Put(Put(Put(out.data() + at, kHead), number_text), line_end);
  for (int i = 0; i < 6; ++i) {
    to = Put(Put(to, kIndent), std::string_view(kKeywords[i], kKeywordWidth));
    to = Put(Put(to, *values[i]), line_end);
  }
  Put(Put(Put(to, kEnd), line_end), line_end);
}

std::string AreaBlockText(const Settings& s, int16_t area, const std::string& description,
                          const std::string& download_path, const std::string& file_list_path) {
  std::string block;
  AppendAreaBlock(block, s, area, description, {download_path, s.UPLOAD, file_list_path}, "\r\n");
  return block;
}

std::vector<std::string> BlockFaults(const Settings& s, const std::string& description,
                                     const BlockPaths& paths) {
  struct Line {
    const char* keyword;
    const std::string* value;
    bool ends_at_comment;  // a % or ; here is the scan's to tell of
  };
  // Type, ACS and Upload are the settings' own, told of when they are
  // accepted; their length only shows in the block.
  const Line lines[] = {{"Type", &s.TYPE, false},         {"ACS", &s.ACCESS, false},
                        {"Desc", &description, true},     {"Download", &paths.download, true},
                        {"Upload", &paths.upload, false}, {"FileList", &paths.file_list, true}};
  std::vector<std::string> faults;
  for (const Line& line : lines) {
    if (line.ends_at_comment) {
      for (const char comment : {'%', ';'}) {
        if (line.value->find(comment) != std::string::npos) {
          faults.push_back(std::string(line.keyword) + " holds '" + comment +
                           "': Maximus ends the value there");
        }
      }
    }
    const size_t length = kIndent.size() + kKeywordWidth + line.value->size();
    if (length > kLongestLine) {
      faults.push_back(std::string(line.keyword) + " line of " + std::to_string(length) +
                       " characters: Maximus cuts it after " + std::to_string(kLongestLine));
    }
  }
  return faults;
}

int WriteAreaBlock(Context& c, int16_t area, const std::string& description,
                   const BlockPaths& paths) {
  platform::TextFiles& files = c.machine.files;
  const Settings& s = c.run.settings;
  const int number = c.run.ControlFileNumber;
  if (c.run.DryRun) {
    // What would be written, line by line among the scan's.
    std::string block;
    AppendAreaBlock(block, s, area, description, paths, "\n");
    for (size_t at = 0, end; at < block.size(); at = end + 1) {
      end = block.find('\n', at);
      c.machine.console.PrintLine(std::string_view(block).substr(at, end - at));
    }
  } else if (c.run.Update.active) {
    // Written with the whole file when the scan is done.
    std::string block;
    AppendAreaBlock(block, s, area, description, paths, files.LineEnd());
    KeepUpdatedBlock(c, std::move(block));
  } else {
    // The block is made in the file's own buffer: no string per block.
    std::string* const buffer = files.TextBuffer(number);
    // A file that takes no lines: WriteText says why, writing nothing.
    if (buffer == nullptr) return files.WriteText(number, {});
    AppendAreaBlock(*buffer, s, area, description, paths, files.LineEnd());
    // Each block goes to the disk before the next area is made, so a disk
    // that fills up later is reported while the scan can still say so, and
    // the control file never ends in a block that was silently lost. The
    // flush puts the whole buffer on the disk as one piece, as a WriteLine
    // of the block reaching 64 KB would.
    const int result = files.Flush(number);
    if (result != platform::kOk) return result;
  }
  for (const std::string& fault : BlockFaults(s, description, paths)) NoteArea(c, area, fault);
  return platform::kOk;
}

std::string DescriptionPreview(const Context& c, int16_t area, const std::string& description,
                               const std::string& download_path,
                               const std::string& file_list_path) {
  const Settings& s = c.run.settings;
  const BlockPaths paths = MaximusPaths(c.machine, s, download_path, file_list_path);
  const std::string* values[] = {&s.TYPE,         &s.ACCESS,     &description,
                                 &paths.download, &paths.upload, &paths.file_list};
  const std::string& separator = c.run.LineSeparator;
  std::string text = FitBoxLine("FileArea" + NumberText(area) + std::string(40, ' '));
  for (int i = 0; i < 6; ++i) {
    text += separator + FitBoxLine(std::string(8, ' ') + kKeywords[i] + Padded(*values[i]));
  }
  text += separator + "End FileArea" + std::string(40, ' ');
  text += separator;
  text += separator + "Enter new File Description if desired:";
  text += separator;
  text += separator;
  return text;
}

void PromptDescription(Context& c, int16_t area, std::string& description,
                       const std::string& download_path, const std::string& file_list_path,
                       int16_t& abort_flag) {
  platform::Machine& m = c.machine;
  Dialogs& d = c.dialogs;
  const int row = m.console.CursorRow();
  const int column = m.console.CursorColumn();

  c.run.MessageBuffer = DescriptionPreview(c, area, description, download_path, file_list_path);
  ShowMessage(d, c.run.MessageBuffer, kSchemeInfo, kModeKeep);

  const int16_t colour = PackColour(15, 4);
  d.field_request.Row = kFieldRow;
  d.field_request.Column = kFieldColumn;
  d.field_request.Width = kFieldWidth;
  d.field_request.Colour = colour;
  d.field_type = kDescriptionFieldType;
  // The editor takes its starting text from the field's cells; a longer
  // description would only spill over the box's frame, since the editor
  // keeps the first 40 characters anyway.
  PrintAt(m, Padded(description).substr(0, kFieldWidth), kFieldRow, kFieldColumn, colour);
  description = Trim(EditField(d));

  if (d.exit_key == platform::keys::kEscCode) {
    c.run.MessageBuffer = "Are you sure you wish to end processing (Y or N)?";
    abort_flag = AskYesNo(d, c.run.MessageBuffer, kSchemeWarning);
    if (abort_flag != 0) {
      ShowMessage(d, c.run.MessageBuffer, kSchemeInfo, kModeRemove);
      PaintBackdrop(m, 6);
      return;
    }
  }
  ShowMessage(d, c.run.MessageBuffer, kSchemeInfo, kModeRemove);
  m.console.SetColour(15, 1);
  m.console.Locate(row, column);
}

}  // namespace tarvik
