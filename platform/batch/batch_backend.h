// The back end of a batch run, which shows no screen and has no keyboard:
// the console's teletype lines go to one stream as plain text, the text of
// every box to another, and waits pass at once on a clock of its own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"

namespace platform {

class BatchBackend : public Backend {
 public:
  // Teletype lines to lines_out (stdout in a run), boxes to boxes_out
  // (stderr).
  BatchBackend(std::FILE* lines_out, std::FILE* boxes_out);

  void Present(const Frame&) override {}
  void ReadKeys(std::vector<std::string>&, int) override {}
  void DropInput() override {}
  [[nodiscard]] uint8_t LockFlags() override { return 0; }
  [[nodiscard]] uint64_t NowMicros() override { return now_micros_; }
  // Nobody watches a wait: it passes at once.
  void SleepMicros(uint64_t micros) override { now_micros_ += micros; }
  void Tone(int, int) override {}

  void TeletypeText(std::string_view text) override;
  void TeletypeLineEnd() override;
  // Each paragraph of the box (a run of lines with text) becomes one line,
  // its lines joined by a space; the request to press a key is left out.
  void BoxText(const std::vector<std::string>& lines) override;
  [[nodiscard]] bool HasKeyboard() const override { return false; }
  // The lines are the run's record: a write of them that fails is kept, so
  // that the run can end on it instead of going on unheard.
  [[nodiscard]] int OutputError(bool flush) override;

 private:
  // Notes the first failed write of the lines.
  void Check(bool written);

  std::FILE* lines_out_;
  std::FILE* boxes_out_;
  uint64_t now_micros_ = 0;
  int output_error_ = 0;
};

// The lines BatchBackend writes for a box of these lines.
[[nodiscard]] std::vector<std::string> BoxParagraphs(const std::vector<std::string>& lines);

}  // namespace platform
