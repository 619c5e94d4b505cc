// Fuzzes the file descriptions on bytes of any kind: shaped as a FILE_ID.DIZ
// (whose every promise is checked), taken as the lines of a DESCRIPT.ION,
// and looked into as an archive with the bounds a scan uses.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_pc.h"
#include "scan/file_description.h"

namespace {

// Aborts on a control character in a line given.
void CheckPrintable(std::string_view line) {
  for (const char c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
  }
}

// Aborts unless the lines are what a listing can carry: at most ten of at
// most 45 characters, no control character, no blank at an end of a line,
// no empty line first or last.
void CheckShaped(const std::vector<std::string>& lines) {
  using namespace tarvik;
  if (lines.size() > kDescriptionLines) std::abort();
  if (!lines.empty() && (lines.front().empty() || lines.back().empty())) std::abort();
  for (const std::string& line : lines) {
    if (line.size() > kDescriptionWidth) std::abort();
    if (!line.empty() && line.back() == ' ') std::abort();
    CheckPrintable(line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvik;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckShaped(ShapeDescription(bytes));

  DescriptIon descript_ion;
  for (size_t start = 0; start <= bytes.size();) {
    const size_t end = std::min(bytes.find('\n', start), bytes.size());
    descript_ion.AddLine(bytes.substr(start, end - start));
    start = end + 1;
  }
  const std::string first_name(bytes.substr(0, std::min(bytes.find(' '), bytes.size())));
  CheckPrintable(descript_ion.Line(first_name));

  const std::string archive = fuzz::ScratchFolder() + "/ARCHIVE";
  fuzz::WriteHostFile(archive, data, size);
  const Description description = ArchiveDescription(archive);
  if (description.status != platform::ArchiveStatus::kFound && !description.lines.empty()) {
    std::abort();
  }
  CheckShaped(description.lines);
  return 0;
}
