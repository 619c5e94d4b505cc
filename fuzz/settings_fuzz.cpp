// Fuzzes the reading of TARVIK.CFG: the settings reader and the drive map's
// DRIVE lines both take the file as it comes.
#include <cstdint>
#include <cstddef>

#include "driver/settings_file.h"
#include "fuzz/fuzz_pc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvik;
  const std::string cfg = fuzz::ScratchFolder() + "/TARVIK.CFG";
  fuzz::WriteHostFile(cfg, data, size);
  fuzz::FuzzPc pc;
  // Whatever the bytes, reading them must not fail in any other way.
  static_cast<void>(LoadSettings(pc.context));
  platform::Dos dos;
  dos.ConfigureFromHost(fuzz::ScratchFolder() + "/tarvik", fuzz::ScratchFolder());
  static_cast<void>(ReadSettingNumber(std::string(reinterpret_cast<const char*>(data), size)));
  return 0;
}
