// The listing conversion: a CD's listing (FILES.BBS, DIR.TXT, ...) turned into
// an area's output listing, line by line, in multi-line or single-line mode,
// with the size and date columns removed or replaced by the files' own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "primitives/dos_files.h"
#include "scan/run_state.h"

namespace tarvik {

// Blanks the size and date columns and closes the gap after the name column
// to `gap` blanks (3 in multi-line mode, 4 in single-line mode).
std::string RemoveSizeDate(const Settings& s, const std::string& text, int gap);

// Puts the listed file's true size and date into columns 13 to 33. A file
// that cannot be found (or a name with wildcards, such as a header line of
// stars) gets blanks there, so the line keeps its layout.
std::string InsertSizeDate(platform::Machine& m, const std::string& text,
                           const std::string& download_path, FileInfoRecord& info);

// The two modes as line machines, so that the rules can be driven without
// files: each listing line goes to Line, which appends the output lines it
// makes; End flushes what is still pending.
class MultiLineConverter {
 public:
  MultiLineConverter(platform::Machine& m, const Settings& s, std::string download_path,
                     FileInfoRecord& info)
      : machine_(m), settings_(s), download_path_(std::move(download_path)), info_(info) {}
  void Line(const std::string& line, std::vector<std::string>& out);
  void End(std::vector<std::string>&) {}

 private:
  void Continuation(const std::string& text, std::vector<std::string>& out) const;
  void BreakLongLine(const std::string& line, std::vector<std::string>& out) const;
  platform::Machine& machine_;
  const Settings& settings_;
  std::string download_path_;
  FileInfoRecord& info_;
  bool started_ = false;
};

class SingleLineConverter {
 public:
  SingleLineConverter(platform::Machine& m, const Settings& s, std::string download_path,
                      FileInfoRecord& info)
      : machine_(m), settings_(s), download_path_(std::move(download_path)), info_(info) {}
  void Line(const std::string& line, std::vector<std::string>& out);
  void End(std::vector<std::string>& out) { FlushEntry(out); }

 private:
  enum class Kind { kNone, kFile, kContinuation, kOther };
  void FlushEntry(std::vector<std::string>& out);
  platform::Machine& machine_;
  const Settings& settings_;
  std::string download_path_;
  FileInfoRecord& info_;
  std::string pending_;
  Kind previous_ = Kind::kNone;
};

// How a conversion ended: kOk, or the DOS result of the read or the write
// that failed (output tells which of the two files it was).
struct ConversionStatus {
  int result = platform::kOk;
  bool output = false;
};

// Read the open listing to its end and write the open output listing; the
// walk opens and closes both files.
ConversionStatus ConvertMultiLine(Context& c, int listing, int output,
                                  const std::string& download_path, FileInfoRecord& info);
ConversionStatus ConvertSingleLine(Context& c, int listing, int output,
                                   const std::string& download_path, FileInfoRecord& info);

}  // namespace tarvik
