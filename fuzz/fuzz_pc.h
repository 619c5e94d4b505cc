// A scripted PC over a private temporary folder mapped as C:, shared by the
// fuzz targets. The folder lives for the whole fuzzing process.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "dialogs/dialogs.h"
#include "platform/machine.h"
#include "platform/scripted/scripted_backend.h"
#include "scan/run_state.h"

namespace tarvik::fuzz {

inline const std::string& ScratchFolder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvik-fuzz-XXXXXX").string();
    return std::string(mkdtemp(pattern.data()));
  }();
  return folder;
}

inline void WriteHostFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

struct FuzzPc {
  FuzzPc() : machine(backend), dialogs(machine), context{machine, dialogs, run} {
    machine.dos.MapDrive('C', ScratchFolder());
    machine.dos.SetStart(ScratchFolder() + "/tarvik", ScratchFolder());
  }
  platform::ScriptedBackend backend;
  platform::Machine machine;
  Dialogs dialogs;
  RunState run;
  Context context;
};

}  // namespace tarvik::fuzz
