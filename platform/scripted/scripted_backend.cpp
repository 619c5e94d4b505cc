// The test back end: a key script on a virtual clock, the last frame kept for
// reading back, tones recorded; and the reader of the PC's screen.
#include "platform/scripted/scripted_backend.h"

#include <algorithm>

#include "platform/machine.h"

namespace platform {

namespace {

// Microseconds of n ticks of 65,536 / 1,193,182 seconds, rounded up so the
// tick counter has surely moved on by n when they have passed.
uint64_t TicksToMicros(int ticks) {
  if (ticks <= 0) return 0;
  return (static_cast<uint64_t>(ticks) * 65536ULL * 1000000ULL + 1193181ULL) / 1193182ULL;
}

constexpr uint64_t kVirtualHourMicros = 3600ULL * 1000000ULL;

}  // namespace

// --- The script --------------------------------------------------------------
// After() is a step of its own that carries only the delay: it is taken once
// the delay has passed, and the step behind it follows in the same read.

ScriptedBackend& ScriptedBackend::Key(const std::string& key) {
  steps_.push_back(Step{{key}, nullptr, 0});
  return *this;
}

ScriptedBackend& ScriptedBackend::Type(const std::string& text) {
  for (const char c : text) Key(std::string(1, c));
  return *this;
}

ScriptedBackend& ScriptedBackend::TypeAhead(const std::vector<std::string>& keys) {
  steps_.push_back(Step{keys, nullptr, 0});
  return *this;
}

ScriptedBackend& ScriptedBackend::Paste(const std::string& text) {
  std::vector<std::string> keys{keys::kPasteStart};
  for (const char c : text) keys.emplace_back(1, c);
  keys.push_back(keys::kPasteEnd);
  return TypeAhead(keys);
}

ScriptedBackend& ScriptedBackend::Then(std::function<void()> action) {
  steps_.push_back(Step{{}, std::move(action), 0});
  return *this;
}

ScriptedBackend& ScriptedBackend::After(int ticks) {
  steps_.push_back(Step{{}, nullptr, ticks > 0 ? ticks : 0});
  return *this;
}

ScriptedBackend& ScriptedBackend::EndInput() {
  return Then([this] { input_ended_ = true; });
}

// --- Backend -----------------------------------------------------------------

void ScriptedBackend::Present(const Frame& frame) {
  frame_ = frame;
  ++presents_;
}

void ScriptedBackend::DropInput() { ++drops_; }

void ScriptedBackend::DropPaste() {
  ++paste_drops_;
  if (!paste_open_) return;
  for (Step& step : steps_) {
    const auto end = std::find(step.keys.begin(), step.keys.end(), keys::kPasteEnd);
    const bool ends_here = end != step.keys.end();
    step.keys.erase(step.keys.begin(), end);
    if (ends_here) return;
  }
}

void ScriptedBackend::ReadKeys(std::vector<std::string>& keys, int timeout_ms) {
  bool waited = false;
  for (;;) {
    // Actions and delays that are due, in script order, up to the next key.
    while (!steps_.empty() && steps_.front().keys.empty()) {
      Step& step = steps_.front();
      if (step.action) {
        std::function<void()> action = std::move(step.action);
        steps_.pop_front();
        step_started_ = now_;
        action();
        continue;
      }
      const uint64_t due = step_started_ + TicksToMicros(step.after_ticks);
      if (now_ < due) break;
      steps_.pop_front();
      step_started_ = now_;
    }
    if (!steps_.empty() && !steps_.front().keys.empty()) {
      // One key step per read: the program sees type-ahead only where the
      // script asks for it.
      for (auto& key : steps_.front().keys) {
        if (key == keys::kPasteStart) paste_open_ = true;
        if (key == keys::kPasteEnd) paste_open_ = false;
        keys.push_back(std::move(key));
      }
      steps_.pop_front();
      step_started_ = now_;
      idle_ = false;
      return;
    }
    if (timeout_ms <= 0 || waited) return;

    // Nothing due: the wait passes at once on the virtual clock.
    waited = true;
    uint64_t advance = static_cast<uint64_t>(timeout_ms) * 1000ULL;
    if (!steps_.empty()) {
      const uint64_t due = step_started_ + TicksToMicros(steps_.front().after_ticks);
      if (due > now_ && due - now_ < advance) advance = due - now_;
      idle_ = false;
    } else {
      if (!idle_) {
        idle_ = true;
        idle_since_ = now_;
      }
      if (now_ + advance - idle_since_ >= kVirtualHourMicros) throw ScriptExhausted();
    }
    now_ += advance;
  }
}

// --- ScreenReader ------------------------------------------------------------

uint8_t ScreenReader::Char(int row, int column) const {
  return machine_.console.ScreenCharacter(row, column);
}

uint8_t ScreenReader::Attr(int row, int column) const {
  return machine_.console.ScreenColour(row, column);
}

std::string ScreenReader::Text(int row, int column, int length) const {
  std::string text;
  for (int i = 0; i < length; ++i) text.push_back(static_cast<char>(Char(row, column + i)));
  return text;
}

std::string ScreenReader::Row(int row) const { return Text(row, 1, kColumns); }

std::string ScreenReader::Dump() const {
  std::string dump;
  for (int row = 1; row <= kRows; ++row) {
    std::string line = Row(row);
    // Control glyphs would upset the test log; they show as dots here.
    for (char& c : line) {
      const auto byte = static_cast<uint8_t>(c);
      if (byte == 0) c = ' ';
      else if (byte < 32 || byte == 127) c = '.';
    }
    dump += line;
    dump += '\n';
  }
  return dump;
}

}  // namespace platform
