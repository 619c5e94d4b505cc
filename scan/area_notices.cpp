#include "scan/area_notices.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "dialogs/message_box.h"
#include "scan/number_text.h"

namespace tarvik {

namespace {

// A box holds 19 lines: the heading, the notices, an empty line and the
// request for a key. When there are more notices than fit, the last line
// of them says how many more areas were noted (each is on the scan
// screen, where its progress lines stand).
constexpr size_t kNoticeLines = 16;

// The last of the lines of a box that lists more than it holds: how many
// more there are.
std::string AndMore(size_t more, const char* one, const char* many) {
  return "... and " + BareNumberText(static_cast<int16_t>(std::min<size_t>(more, 32767))) +
         (more == 1 ? one : many);
}

// How many of `count` lines a box shows: all that fit, else one line fewer
// for the count of the rest.
size_t ShownLines(size_t count) { return count <= kNoticeLines ? count : kNoticeLines - 1; }

// The box of a heading and its lines, dismissed by a key.
void ShowListUntilKey(Context& c, std::string text) {
  text += c.run.LineSeparator + c.run.LineSeparator + "Press <ANY KEY> to continue.";
  c.run.MessageBuffer = text;
  ShowUntilKey(c.dialogs, c.run.MessageBuffer, kSchemeWarning);
}

std::string NoticeLine(const AreaNotice& notice) {
  if (notice.skipped) return "Area skipped: " + notice.reason;
  return "Area " + BareNumberText(notice.area) + ": " + notice.reason;
}

void Note(Context& c, const AreaNotice& notice) {
  c.machine.console.PrintLine(NoticeLine(notice));
  c.run.AreaNotices.push_back(notice);
}

}  // namespace

void NoteArea(Context& c, int16_t area, const std::string& reason) { Note(c, {area, reason}); }

void NoteSkippedArea(Context& c, int16_t area, const std::string& reason) {
  Note(c, {area, reason, true});
}

void NoteAddedArea(Context& c, int16_t area, const std::string& reason) {
  Note(c, {area, reason, false, true});
}

void ShowAreaNotices(Context& c) {
  const std::vector<AreaNotice>& notices = c.run.AreaNotices;
  if (notices.empty()) return;
  // Files added are no fault: the heading says what the box holds.
  const bool any_added = std::any_of(notices.begin(), notices.end(),
                                     [](const AreaNotice& notice) { return notice.added; });
  const bool all_added = std::all_of(notices.begin(), notices.end(),
                                     [](const AreaNotice& notice) { return notice.added; });
  std::string text = all_added   ? "Files added to these areas:"
                     : any_added ? "Files added, and what Maximus will not read as meant:"
                                 : "Maximus will not read these areas as meant:";
  // Where no screen shows the box (a batch run), its text is written whole,
  // a line for each paragraph: every notice is one of its own.
  const bool screen = c.machine.backend().HasKeyboard();
  const std::string between =
      screen ? c.run.LineSeparator : c.run.LineSeparator + c.run.LineSeparator;
  const size_t shown = screen ? ShownLines(notices.size()) : notices.size();
  for (size_t i = 0; i < shown; ++i) text += between + NoticeLine(notices[i]);
  // The areas of the notices left out; an area shown in part counts
  // among them.
  size_t more = 0;
  for (size_t i = shown; i < notices.size(); ++i) {
    if (i == shown || notices[i].area != notices[i - 1].area) ++more;
  }
  if (more > 0) text += c.run.LineSeparator + AndMore(more, " more area", " more areas");
  c.run.AreaNotices.clear();
  ShowListUntilKey(c, text);
}

void NoteSkippedFolder(Context& c, const std::string& folder, const std::string& reason) {
  c.run.SkippedFolders.push_back({folder, reason});
}

void ShowSkippedFolders(Context& c) {
  const std::vector<SkippedFolder>& folders = c.run.SkippedFolders;
  if (folders.empty()) return;
  std::string text = "No area was made of these folders of the CD-ROM:";
  const size_t shown = ShownLines(folders.size());
  for (size_t i = 0; i < shown; ++i) {
    text += c.run.LineSeparator + FitBoxLine(folders[i].folder + ": " + folders[i].reason);
  }
  if (shown < folders.size()) {
    text += c.run.LineSeparator + AndMore(folders.size() - shown, " more folder", " more folders");
  }
  ShowListUntilKey(c, text);
}

}  // namespace tarvik
