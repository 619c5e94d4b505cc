// Fuzzes both listing conversions on a listing file of any bytes. The first
// bytes choose the settings, so every switch and column combination is met.
#include <cstdint>
#include <cstddef>

#include "fuzz/fuzz_pc.h"
#include "scan/listing_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvik;
  if (size < 6) return 0;
  fuzz::FuzzPc pc;
  Settings& s = pc.run.settings;
  const uint8_t flags = data[0];
  s.SINGLELINE = (flags & 1) ? -1 : 0;
  s.MAKEMULTI = (flags & 2) && !s.SINGLELINE ? -1 : 0;
  s.REMOVEDATE = (flags & 4) ? -1 : 0;
  s.GETDATE = (flags & 8) && !s.REMOVEDATE ? -1 : 0;
  // ADDFILES: the folder's other files follow the listing, described by a
  // DESCRIPT.ION of the same bytes as the listing.
  s.ADDFILES = (flags & 16) ? -1 : 0;
  s.FILESBBS = "LISTING.BBS";
  s.LEFTMARGIN = static_cast<int16_t>(1 + data[1] % 54);
  s.LINELENGTH = static_cast<int16_t>(30 + data[2] * 4 % 994);
  s.STARTCOLUMN = static_cast<int16_t>(13 + data[3] % 40);
  s.ENDCOLUMN = static_cast<int16_t>(s.STARTCOLUMN + data[4] % 40 - 5);
  const std::string folder = fuzz::ScratchFolder();
  fuzz::WriteHostFile(folder + "/LISTING.BBS", data + 5, size - 5);
  // A listed file to look up, so GETDATE finds one name.
  fuzz::WriteHostFile(folder + "/PACMAN.ZIP", data, 1);
  if (s.ADDFILES) fuzz::WriteHostFile(folder + "/DESCRIPT.ION", data + 5, size - 5);
  platform::TextFiles& files = pc.machine.files;
  const int listing = files.FreeFile();
  if (files.Open(listing, "C:\\LISTING.BBS", platform::FileMode::kInput) != 0) std::abort();
  const int output = files.FreeFile();
  if (files.Open(output, "C:\\OUTPUT.BBS", platform::FileMode::kOutput) != 0) std::abort();
  FileInfoRecord info;
  // What is fuzzed is that any listing converts without a fault; its
  // status is any.
  if (s.SINGLELINE) {
    static_cast<void>(ConvertSingleLine(pc.context, listing, output, "C:\\", info));
  } else {
    static_cast<void>(ConvertMultiLine(pc.context, listing, output, "C:\\", info));
  }
  files.CloseAll();
  return 0;
}
