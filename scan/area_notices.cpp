#include "scan/area_notices.h"

#include "dialogs/message_box.h"
#include "primitives/keyboard_timer.h"
#include "scan/number_text.h"

namespace tarvik {

void NoteArea(Context& c, int16_t area, const std::string& reason) {
  c.machine.console.PrintLine("Area " + BareNumberText(area) + ": " + reason);
  c.run.AreaNotices.push_back({area, reason});
}

void ShowAreaNotices(Context& c) {
  if (c.run.AreaNotices.empty()) return;
  std::string text = "Maximus will not read these areas as meant:";
  for (const AreaNotice& notice : c.run.AreaNotices) {
    text += c.run.LineSeparator + "Area " + BareNumberText(notice.area) + ": " + notice.reason;
  }
  text += c.run.LineSeparator + c.run.LineSeparator + "Press <ANY KEY> to continue.";
  c.run.AreaNotices.clear();
  c.run.MessageBuffer = text;
  ShowMessage(c.dialogs, c.run.MessageBuffer, kSchemeWarning, kModeKeep);
  c.machine.keyboard.Clear();
  WaitForKey(c.machine);
  ShowMessage(c.dialogs, c.run.MessageBuffer, kSchemeWarning, kModeRemove);
}

}  // namespace tarvik
