#include "scan/area_block.h"

#include <string_view>

#include "dialogs/field_editor.h"
#include "dialogs/field_step.h"
#include "dialogs/message_box.h"
#include "platform/pc_keys.h"
#include "primitives/screen.h"
#include "primitives/strings.h"
#include "scan/number_text.h"

namespace tarvik {
namespace {

constexpr int16_t kFieldRow = 17;
constexpr int16_t kFieldColumn = 20;
constexpr int16_t kFieldWidth = 40;
constexpr int16_t kDescriptionFieldType = 6;
// The widest line a message box can hold.
constexpr size_t kBoxLineLimit = 72;

const char* const kKeywords[] = {"Type            ", "ACS             ", "Desc            ",
                                 "Download        ", "Upload          ", "FileList        "};
// Every keyword above is this wide.
constexpr size_t kKeywordWidth = 16;
constexpr std::string_view kIndent = "    ";
constexpr std::string_view kHead = "FileArea";
constexpr std::string_view kEnd = "End FileArea\r\n\r\n";

std::string Padded(const std::string& value) {
  if (value.size() >= 40) return value;
  return value + std::string(40 - value.size(), ' ');
}

// A long path would make a line wider than the box: show what fits and
// mark the cut, so the operator sees the value goes on (the block itself is
// written in full).
std::string Fitted(std::string line) {
  if (line.size() > kBoxLineLimit) line = line.substr(0, kBoxLineLimit - 3) + "...";
  return line;
}

}  // namespace

void AppendAreaBlock(std::string& out, const Settings& s, int16_t area,
                     const std::string& description, const std::string& download_path,
                     const std::string& file_list_path) {
  const std::string* values[] = {&s.TYPE,        &s.ACCESS, &description,
                                 &download_path, &s.UPLOAD, &file_list_path};
  char number[kNumberTextRoom];
  const std::string_view number_text(number,
                                     static_cast<size_t>(PutNumberText(number, area) - number));
  // The block's size first, so that it is made in place in one piece.
  size_t size = kHead.size() + number_text.size() + 2 + kEnd.size();
  for (const std::string* value : values) size += kIndent.size() + kKeywordWidth + value->size() + 2;
  const size_t at = out.size();
  out.resize(at + size);
  char* to = Put(Put(out.data() + at, kHead), number_text);
  to = Put(to, "\r\n");
  for (int i = 0; i < 6; ++i) {
    to = Put(Put(to, kIndent), std::string_view(kKeywords[i], kKeywordWidth));
    to = Put(Put(to, *values[i]), "\r\n");
  }
  Put(to, kEnd);
}

std::string AreaBlockText(const Settings& s, int16_t area, const std::string& description,
                          const std::string& download_path, const std::string& file_list_path) {
  std::string block;
  AppendAreaBlock(block, s, area, description, download_path, file_list_path);
  return block;
}

int WriteAreaBlock(Context& c, int16_t area, const std::string& description,
                   const std::string& download_path, const std::string& file_list_path) {
  platform::TextFiles& files = c.machine.files;
  const int number = c.run.ControlFileNumber;
  // The block is made in the file's own buffer: no string per block.
  std::string* const buffer = files.TextBuffer(number);
  // A file that takes no lines: WriteText says why, writing nothing.
  if (buffer == nullptr) return files.WriteText(number, {});
  AppendAreaBlock(*buffer, c.run.settings, area, description, download_path, file_list_path);
  // Each block goes to the disk before the next area is made, so a disk that
  // fills up later is reported while the scan can still say so, and the
  // control file never ends in a block that was silently lost. The flush
  // puts the whole buffer on the disk as one piece, as a WriteLine of the
  // block reaching 64 KB would.
  return files.Flush(number);
}

std::string DescriptionPreview(const Context& c, int16_t area, const std::string& description,
                               const std::string& download_path,
                               const std::string& file_list_path) {
  const Settings& s = c.run.settings;
  const std::string* values[] = {&s.TYPE,        &s.ACCESS, &description,
                                 &download_path, &s.UPLOAD, &file_list_path};
  const std::string& separator = c.run.LineSeparator;
  std::string text = Fitted("FileArea" + NumberText(area) + std::string(40, ' '));
  for (int i = 0; i < 6; ++i) {
    text += separator + Fitted(std::string(8, ' ') + kKeywords[i] + Padded(*values[i]));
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
