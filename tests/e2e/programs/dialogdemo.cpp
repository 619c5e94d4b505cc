// A demonstration of the dialog module on the real terminal: a yes/no
// question, then a field to type into, then a box that shows both answers
// until a key is pressed. The end-to-end tests play it under libvterm.
#include <cstdio>
#include <string>

#include "dialogs/dialogs.h"
#include "dialogs/field_editor.h"
#include "dialogs/field_step.h"
#include "dialogs/message_box.h"
#include "platform/machine.h"
#include "platform/terminal/terminal_session.h"
#include "primitives/screen.h"

namespace {

const std::string kSep = "\x0c";

struct Answers {
  int16_t answer = 0;
  std::string text;
  int16_t exit_key = 0;
};

Answers RunDemo(platform::Machine& m) {
  tarvik::Dialogs d(m);
  tarvik::SetupFieldTypes(d);
  tarvik::PaintBackdrop(m, 6);
  Answers a;
  a.answer = tarvik::AskYesNo(d, "Do you want to type a new description (Y or N)?",
                              tarvik::kSchemeWarning);

  // A box with room for a 40-cell field on its third text row (row 13).
  std::string prompt = "Type a description, then press Enter:";
  prompt.resize(44, ' ');
  tarvik::ShowMessage(d, prompt + kSep + kSep, tarvik::kSchemeInfo, tarvik::kModeKeep);
  tarvik::FieldRequest& r = d.field_request;
  r.Row = 13;
  r.Column = 20;
  r.Width = 40;
  r.Colour = tarvik::PackColour(15, 4);
  d.field_type = 6;
  tarvik::PrintAt(m, std::string(40, ' '), r.Row, r.Column, r.Colour);
  a.text = tarvik::EditField(d);
  a.exit_key = d.exit_key;
  tarvik::ShowMessage(d, "", tarvik::kSchemeInfo, tarvik::kModeRemove);

  const std::string result = std::string("Answer: ") + (a.answer == -1 ? "Y" : "N") + kSep +
                             "Text: [" + a.text + "]" + kSep + "Exit key: " +
                             std::to_string(a.exit_key) + kSep + kSep +
                             "Press any key to end.";
  tarvik::ShowMessage(d, result, tarvik::kSchemeInfo, tarvik::kModeKeep);
  m.console.ShowCursor(false);
  while (m.keyboard.ReadKey().empty()) {
  }
  tarvik::ShowMessage(d, "", tarvik::kSchemeInfo, tarvik::kModeRemove);
  return a;
}

}  // namespace

int main() {
  Answers a;
  const int status = platform::RunOnTerminal("dialogdemo", [&a](platform::Machine& m) {
    a = RunDemo(m);
    return 0;
  });
  if (status != 0) return status;
  std::printf("dialogdemo: answer %s, text [%s], exit key %d\n", a.answer == -1 ? "Y" : "N",
              a.text.c_str(), a.exit_key);
  return 0;
}
