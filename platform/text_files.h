// The sequential text files by number, as the BASIC runtime has them: open
// for input, output or append by DOS name, read and write lines, end of file.
#pragma once

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos/open_file.h"

namespace platform {

class Dos;

class TextFiles {
 public:
  explicit TextFiles(Dos& dos);
  ~TextFiles();
  TextFiles(const TextFiles&) = delete;
  TextFiles& operator=(const TextFiles&) = delete;

  // FREEFILE: the lowest number 1-255 not open, 0 when all are.
  [[nodiscard]] int FreeFile() const;
  [[nodiscard]] bool IsOpen(int number) const;
  // Each returns 0 or a DOS result (platform/dos_errors.h).
  [[nodiscard]] int Open(int number, const std::string& dos_name, FileMode mode);
  // A file open for output that keeps nothing: its lines go nowhere, and
  // no file is made (a dry run's output listings).
  [[nodiscard]] int OpenDiscarding(int number);
  // A file opened to be added to (kAppend), with nothing written yet, is
  // started anew instead, as if opened kReplace; it stays held throughout.
  [[nodiscard]] int StartAnew(int number);
  // Reads one line without its end: CR LF, a lone LF and a lone CR all end
  // a line; Ctrl-Z ends the file. False at the end of the file (or on error:
  // then LastResult says which).
  [[nodiscard]] bool ReadLine(int number, std::string& line);
  // The same line as a view, without a copy when it lies whole in the read
  // buffer; a line that crosses the buffer's edge is gathered in `spill`.
  // The view lasts until the next read of this file, its closing or
  // `spill` changing.
  [[nodiscard]] bool ReadLineView(int number, std::string_view& line, std::string& spill);
  // Lines read from now on are given up to `longest` bytes: the rest of a
  // longer one is read past, so that no line of the file, however long,
  // takes more memory than that. CutLines says how many were cut.
  void LimitLines(int number, size_t longest);
  [[nodiscard]] int CutLines(int number) const;
  [[nodiscard]] bool AtEnd(int number);
  // What a file is given goes to the disk once it holds this much, after
  // the line that brings it there.
  static constexpr size_t kWriteSize = 64 * 1024;
  // The end of every line written from now on, in every file: CR LF for
  // DOS and its kin (the default), LF alone for a Unix reader.
  void SetLineEnd(std::string_view end);
  [[nodiscard]] std::string_view LineEnd() const;
  // Writes the line and the line end. Every write is checked.
  [[nodiscard]] int WriteLine(int number, std::string_view line);
  // Writes lines that each end with the line end already, as that many WriteLine
  // calls would: the same bytes, put on the disk at the same lines.
  [[nodiscard]] int WriteText(int number, std::string_view lines);
  // The buffer of a file open for writing, so that lines can be made in it
  // with no copy after: each must end with the line end, and TextWritten (or Flush)
  // follow.
  // Null when the file takes no writes (not open for them, or a write
  // failed: WriteText says which). It lasts until the file is closed.
  [[nodiscard]] std::string* TextBuffer(int number);
  // What the lines put in TextBuffer bring to kWriteSize goes to the disk,
  // as WriteText with the same lines would. A buffer below kWriteSize is
  // left as it is: the call may be left out then.
  [[nodiscard]] int TextWritten(int number);
  // Puts what is buffered on the disk now; a piece that does not fit is
  // taken back whole. Closing any file does this for every other one too.
  [[nodiscard]] int Flush(int number);
  [[nodiscard]] int Close(int number);   // a write that fails on close is reported too
  // Closes a file without keeping what it was given: one opened kRewrite
  // beside a file that is there is taken away, and that file keeps every
  // byte. Any other file is closed as by Close.
  void Abandon(int number);
  // Whether the file was opened kRewrite beside one that is there.
  [[nodiscard]] bool WritesBeside(int number) const;
  void CloseAll();
  [[nodiscard]] int Kill(const std::string& dos_name);
  [[nodiscard]] int LastResult(int number) const;

 private:
  struct Slot;
  // The slot of a file that takes writes now: open for them, with no write
  // failed. Null otherwise, and `result` says why.
  [[nodiscard]] Slot* Writable(int number, int& result);
  // 0 when a file may take the number, else why not.
  [[nodiscard]] int Vacant(int number) const;
  // Puts an opened file's slot under its number.
  void Seat(int number, std::unique_ptr<Slot> slot);
  // Close, or Abandon when keep is false.
  int CloseSlot(int number, bool keep);
  void KeepBuffer(std::string& out);
  Dos& dos_;
  std::array<std::unique_ptr<Slot>, 256> slots_;
  int highest_opened_ = 0;  // no number above it is open: loops stop there
  // The output buffer of a file closed, taken up by TextBuffer: one output
  // listing after another, lines are made with no buffer growing again.
  std::string spare_out_;
  // The read buffer of a file closed, given to the next one opened to be
  // read: a listing after another costs no new 64 KB (which the C library
  // would give back to the system at each close and fault in again).
  std::unique_ptr<char[]> spare_in_;
  std::string line_end_ = "\r\n";
};

// One text file under the lowest free number, closed when its owner goes,
// whatever way out a piece of work takes.
class HeldTextFile {
 public:
  explicit HeldTextFile(TextFiles& files) : files_(files) {}
  // The way out of a piece of work that failed, or of one that closed its
  // file itself: nothing is left to report.
  ~HeldTextFile() { static_cast<void>(Close()); }
  HeldTextFile(const HeldTextFile&) = delete;
  HeldTextFile& operator=(const HeldTextFile&) = delete;

  // 0 or a DOS result; kTooManyOpenFiles when no number is free,
  // kAccessDenied when this one holds a file already.
  [[nodiscard]] int Open(const std::string& dos_name, FileMode mode);
  // The same for a file that keeps nothing (TextFiles::OpenDiscarding).
  [[nodiscard]] int OpenDiscarding();
  // Closes it now, for the result (a write that fails on close); 0 when it
  // was not open, and always for a file opened to be read.
  [[nodiscard]] int Close();
  // Closes it without keeping what it was given (TextFiles::Abandon).
  void Abandon();
  // The file's number, 0 when none is open.
  [[nodiscard]] int number() const { return number_; }

 private:
  // The number a file is to take; 0 or why there is none.
  [[nodiscard]] int FreeNumber(int& number) const;
  // Holds the file that took the number, when its opening gave 0.
  [[nodiscard]] int Hold(int number, int result);

  TextFiles& files_;
  int number_ = 0;
};

}  // namespace platform
