// The back end for tests: keys come from a script, time is a virtual clock
// that every wait advances at once, the screen can be read back as text and
// attributes, and tones are recorded.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/pc_keys.h"  // the key texts scripts type

namespace platform {

// Thrown (by this test back end only) when the program waits for a key after
// the script has run out and a virtual hour has passed: a test that would
// hang fails instead.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("key script exhausted") {}
};


class ScriptedBackend : public Backend {
 public:
  // --- The script ---------------------------------------------------------
  // Each key is handed over when the program next reads the keyboard: one key
  // per read, so type-ahead only happens through TypeAhead.
  ScriptedBackend& Key(const std::string& key);
  // Every character of text as one key.
  ScriptedBackend& Type(const std::string& text);
  // These keys all arrive in the same read (typed ahead).
  ScriptedBackend& TypeAhead(const std::vector<std::string>& keys);
  // Every character of text in one read, marked as a paste, as a terminal
  // with bracketed paste sends it. (A paste that comes in several reads is
  // TypeAhead with the marks keys::kPasteStart and kPasteEnd.)
  ScriptedBackend& Paste(const std::string& text);
  // Runs the action when the script reaches this point (before the next key
  // is handed over): look at the screen, change a file, ...
  ScriptedBackend& Then(std::function<void()> action);
  // The next key is handed over only once the virtual clock has passed this
  // many more ticks from when the previous step was taken.
  ScriptedBackend& After(int ticks);
  // The input ends here, as a terminal's that hung up: no key comes after.
  ScriptedBackend& EndInput();
  [[nodiscard]] bool ScriptDone() const { return steps_.empty(); }
  [[nodiscard]] size_t StepsLeft() const { return steps_.size(); }

  void SetLockFlags(uint8_t flags) { lock_flags_ = flags; }

  // --- What a test reads back ----------------------------------------------
  [[nodiscard]] const Frame& LastFrame() const { return frame_; }
  [[nodiscard]] int Presents() const { return presents_; }
  [[nodiscard]] const std::vector<std::pair<int, int>>& Tones() const { return tones_; }  // hz, ms
  [[nodiscard]] uint64_t VirtualMicros() const { return now_; }
  [[nodiscard]] int DropInputCalls() const { return drops_; }
  [[nodiscard]] int DropPasteCalls() const { return paste_drops_; }

  // --- Backend ---------------------------------------------------------------
  void Present(const Frame& frame) override;
  void ReadKeys(std::vector<std::string>& keys, int timeout_ms) override;
  void DropInput() override;
  // The keys of the paste being handed over that the script still holds
  // go (its end mark stays).
  void DropPaste() override;
  [[nodiscard]] uint8_t LockFlags() override { return lock_flags_; }
  [[nodiscard]] uint64_t NowMicros() override { return now_; }
  void SleepMicros(uint64_t micros) override { now_ += micros; }
  void Tone(int hz, int ms) override { tones_.emplace_back(hz, ms); }
  [[nodiscard]] bool InputEnded() override { return input_ended_; }

 private:
  struct Step {
    std::vector<std::string> keys;
    std::function<void()> action;
    int after_ticks = 0;
  };
  std::deque<Step> steps_;
  Frame frame_;
  int presents_ = 0;
  std::vector<std::pair<int, int>> tones_;
  uint64_t now_ = 0;
  uint64_t step_started_ = 0;
  uint64_t idle_since_ = 0;
  bool idle_ = false;
  uint8_t lock_flags_ = 0;
  int drops_ = 0;
  int paste_drops_ = 0;
  bool paste_open_ = false;  // a paste's start was handed over, its end not yet
  bool input_ended_ = false;
};

// Reading the PC's screen in tests (rows and columns from 1).
class ScreenReader {
 public:
  explicit ScreenReader(const class Machine& machine) : machine_(machine) {}
  [[nodiscard]] std::string Row(int row) const;                         // 80 bytes
  [[nodiscard]] std::string Text(int row, int column, int length) const;
  [[nodiscard]] uint8_t Char(int row, int column) const;
  [[nodiscard]] uint8_t Attr(int row, int column) const;
  [[nodiscard]] std::string Dump() const;  // 25 lines, for failure output

 private:
  const class Machine& machine_;
};

}  // namespace platform
