// The PC shown on the Linux terminal we were started in: raw mode, the
// alternate screen, the signal handlers that always give the terminal back
// (terminal_signals.h), the frame writer and the key parser fed from stdin.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace platform {

// What the writer has cost so far, for the benchmarks.
struct TerminalStatistics {
  uint64_t bytes_written = 0;
  uint64_t write_calls = 0;
  uint64_t frames = 0;
};

class TerminalBackend : public Backend {
 public:
  // Uses stdin (0) and stdout (1). The descriptors may be given for a pty
  // that a benchmark opened itself.
  TerminalBackend();
  TerminalBackend(int input_fd, int output_fd);
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  // True when stdin and stdout are both terminals.
  [[nodiscard]] static bool StdioIsTerminal();

  // Reads terminfo, puts the terminal in raw mode on the alternate screen
  // and installs the signal handlers. On failure the terminal is untouched
  // and error says why.
  [[nodiscard]] bool Start(std::string& error);
  // Gives the terminal back as it was. Idempotent; the signal handlers and
  // an exit without Stop() do the same.
  void Stop();

  void Present(const Frame& frame) override;
  void ReadKeys(std::vector<std::string>& keys, int timeout_ms) override;
  void DropInput() override;
  void DropPaste() override;
  // Once a read found the end of the input or the terminal hung up (EIO,
  // POLLHUP): what a terminal closed under us, with SIGHUP ignored, leaves.
  [[nodiscard]] bool InputEnded() override;
  [[nodiscard]] uint8_t LockFlags() override;
  [[nodiscard]] uint64_t NowMicros() override;
  void SleepMicros(uint64_t micros) override;
  void Tone(int hz, int ms) override;

  [[nodiscard]] const TerminalStatistics& statistics() const;

  struct State;  // everything behind the interface (terminal_backend.cpp)

 private:
  std::unique_ptr<State> state_;
};

}  // namespace platform
