// The numbered text files: buffered reading and writing over host files
// found through the DOS kernel, every write checked.
#include "platform/text_files.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/dos/dos.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/open_file.h"

namespace platform {

namespace {

constexpr size_t kBufferSize = TextFiles::kWriteSize;
constexpr size_t kKeptBufferLimit = 4 * kBufferSize;
constexpr char kCtrlZ = '\x1a';

// The read buffer has this many bytes past its end, set to zero after each
// read, so that the search for line ends can look at thirty-two bytes at
// a time up to the end and find none past it.
constexpr size_t kSlack = 64;

bool IsLineEnd(char c) { return c == '\r' || c == '\n' || c == kCtrlZ; }

// Bit i set where at[i] may be a CR, LF or Ctrl-Z, for i from 0 to 31: set
// for each of them and for a few other control codes (TAB among them),
// which the caller tells apart with IsLineEnd. The test costs one OR and
// one compare for sixteen bytes where the machine can: x | 0x17 is 0x1f
// just for the codes 08h-0Fh and 18h-1Fh, which hold the three.
uint32_t MaybeLineEnds(const char* at) {
#if defined(__SSE2__)
  const __m128i low_bits = _mm_set1_epi8(0x17);
  const __m128i all_set = _mm_set1_epi8(0x1f);
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
  const auto hits = [&](__m128i bytes) {
    return static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(bytes, low_bits), all_set)));
  };
  return hits(first) | hits(second) << 16;
#else
  uint32_t bits = 0;
  for (unsigned i = 0; i < 32; ++i) bits |= static_cast<uint32_t>(IsLineEnd(at[i])) << i;
  return bits;
#endif
}

}  // namespace

struct TextFiles::Slot {
  DosFile file;
  FileMode mode = FileMode::kInput;
  // Reading: the file is read in pieces of 64 KB (a listing of a few lines
  // takes one read and the one that finds its end).
  std::unique_ptr<char[]> buffer;
  size_t pos = 0;
  size_t len = 0;
  bool host_end = false;  // read() gave 0
  bool ctrl_z = false;    // a Ctrl-Z ended the text
  bool skip_lf = false;   // the last line ended with CR: a LF right after belongs to it
  // What is given of a line: the rest of a longer one is read past, and
  // counted.
  size_t longest = SIZE_MAX;
  int cut_lines = 0;
  // Writing. The file's size as we left it: every byte in it came from
  // this slot (output truncates, append starts at the size seen at open),
  // so a flush that fails knows where to take it back to without asking.
  std::string out;
  off_t size = 0;
  // Where the file is cut just before the first write, or -1: the size
  // without its Ctrl-Z for one appended to. Until something is written the
  // file keeps every byte.
  off_t cut_before_write = -1;
  // A line end that goes in front of the first write: the file's last line
  // has none. Kept apart from `out`, so that a file given no line keeps
  // every byte.
  std::string line_end_first;
  // The first failure; it sticks, so a lost write is never reported as done.
  int result = kOk;
  // Opened to keep nothing: what it is given is dropped.
  bool discarding = false;

  // Makes at least one byte available; false at the end or on an error.
  bool Fill() {
    if (pos < len) return true;
    if (host_end || result != kOk) return false;
    if (!buffer) {
      buffer.reset(new char[kBufferSize + kSlack]);
    }
    size_t n = 0;
    result = file.Read(buffer.get(), kBufferSize, n);
    if (result != kOk) return false;
    if (n == 0) {
      host_end = true;
      return false;
    }
    pos = 0;
    len = n;
    // What follows the text holds no line end, so a search that runs past
    // it finds none there.
    std::memset(buffer.get() + len, 0, kSlack);
    return true;
  }

  // Where the line from pos ends: the first CR, LF or Ctrl-Z from there,
  // or len. Needs pos < len. Thirty-two bytes at a time; those past len
  // are the slack's zeros.
  size_t LineEnd() const {
    const char* const text = buffer.get();
    for (size_t at = pos; at < len; at += 32) {
      for (uint32_t bits = MaybeLineEnds(text + at); bits != 0; bits &= bits - 1) {
        const size_t end = at + static_cast<size_t>(__builtin_ctz(bits));
        if (IsLineEnd(text[end])) return end;
      }
    }
    return len;
  }

  void SkipPendingLf() {
    if (!skip_lf) return;
    if (Fill() && buffer[pos] == '\n') ++pos;
    skip_lf = false;
  }

  // The next line, a view into the buffer when its end is there too;
  // otherwise its pieces are gathered in `spill`, since reading on reuses
  // the buffer. False at the end of the text or on an error.
  bool NextLine(std::string_view& line, std::string& spill) {
    if (!ctrl_z && !skip_lf && pos < len) {
      // The usual line: ended by CR LF with both in the buffer.
      const size_t end = LineEnd();
      if (end + 1 < len && buffer[end] == '\r' && buffer[end + 1] == '\n' &&
          end - pos <= longest) {
        line = std::string_view(buffer.get() + pos, end - pos);
        pos = end + 2;
        return true;
      }
    }
    return NextLineAnyEnd(line, spill);
  }

  // NextLine for every other case, kept apart so that the usual line's
  // path stays short.
  [[gnu::noinline]] bool NextLineAnyEnd(std::string_view& line, std::string& spill) {
    line = {};
    if (ctrl_z) return false;
    SkipPendingLf();
    bool spilled = false;
    bool cut = false;
    // Keeps what fits of a piece of the line in `spill`.
    const auto keep = [&](const char* from, size_t count) {
      const size_t room = longest - std::min(longest, spill.size());
      if (count > room) cut = true;
      spill.append(from, std::min(count, room));
    };
    while (Fill()) {
      const char* from = buffer.get() + pos;
      const size_t end = LineEnd();
      const char* stop = buffer.get() + end;
      const size_t count = end - pos;
      pos = end;
      if (pos == len) {  // no end in the buffer: keep the piece, read on
        if (!spilled) spill.clear();
        keep(from, count);
        spilled = true;
        continue;
      }
      if (spilled) {
        keep(from, count);
        line = spill;
      } else {
        cut = count > longest;
        line = std::string_view(from, std::min(count, longest));
      }
      cut_lines += cut ? 1 : 0;
      ++pos;
      if (*stop == kCtrlZ) {
        ctrl_z = true;
        return !line.empty();
      }
      if (*stop == '\r') {
        // Its LF, when in the buffer too, goes now; at the buffer's end,
        // with the next read.
        if (pos == len) {
          skip_lf = true;
        } else if (buffer[pos] == '\n') {
          ++pos;
        }
      }
      return true;
    }
    if (result != kOk) return false;  // `line` is still empty
    if (spilled) line = spill;
    cut_lines += cut ? 1 : 0;
    return !line.empty();
  }

  // Writes out what is buffered and checks that the file still has a name:
  // writing into a file (or a folder) deleted behind our back would lose
  // every line without an error from write(). Asked of the open file
  // itself, so the check walks no path.
  // A piece that does not fit is taken back whole, so the file holds only
  // whole flushes (whole area blocks, when the scan's pattern of work
  // decides when they happen), never a line cut off in the middle.
  int Flush() {
    if (result != kOk) return result;
    if (out.empty()) return kOk;
    WritePiece(out);
    out.clear();
    return result;
  }

  // Puts one piece of what is buffered on the disk, whole or not at all.
  int WritePiece(std::string_view piece) {
    if (discarding) return result;
    if (!line_end_first.empty()) {
      std::string whole = std::exchange(line_end_first, {});
      whole.append(piece);
      return WritePiece(whole);
    }
    // An appended file's Ctrl-Z, cut for this piece: put back when the piece
    // does not go, so that a file nothing was added to keeps every byte.
    const bool ctrl_z_cut = mode == FileMode::kAppend && cut_before_write >= 0;
    if (cut_before_write >= 0) {
      result = file.Truncate(cut_before_write, kWriteFault);
      if (result != kOk) return result;
      size = cut_before_write;
      cut_before_write = -1;
    }
    size_t done = 0;
    result = file.Write(piece, done);
    if (result != kOk) {
      if ((done > 0 || ctrl_z_cut) && file.Truncate(size, kWriteFault) == kOk) {
        // Files opened for output write at their offset, which moved on.
        if (mode != FileMode::kAppend) file.Seek(size);
        if (ctrl_z_cut && file.Write(std::string_view(&kCtrlZ, 1), done) == kOk) {
          cut_before_write = size;
        }
      }
      return result;
    }
    size += static_cast<off_t>(done);
    if (!file.StillNamed()) result = kPathNotFound;
    return result;
  }

  // The buffer holds whole lines: each piece that reaches 64 KB goes to the
  // disk, ended after the line that brings it there, just where WriteLine
  // would flush with the lines coming one by one. What follows the last
  // such line stays buffered. A piece that fails takes the rest with it.
  int FlushWholeBlocks() {
    if (out.size() < kBufferSize) return kOk;
    size_t start = 0;
    while (out.size() - start >= kBufferSize) {
      // The LF ends a line whichever line end the files are given.
      const size_t end = out.find('\n', start + kBufferSize - 1);
      if (end == std::string::npos) break;
      if (WritePiece(std::string_view(out).substr(start, end + 1 - start)) != kOk) {
        out.clear();
        return result;
      }
      start = end + 1;
    }
    out.erase(0, start);
    if (out.size() >= kBufferSize) return Flush();
    return kOk;
  }
};

TextFiles::TextFiles(Dos& dos) : dos_(dos) {}

TextFiles::~TextFiles() { CloseAll(); }

int TextFiles::FreeFile() const {
  for (int number = 1; number <= 255; ++number) {
    if (!slots_[number]) return number;
  }
  return 0;
}

bool TextFiles::IsOpen(int number) const {
  return number >= 1 && number <= 255 && slots_[number] != nullptr;
}

int TextFiles::Vacant(int number) const {
  if (number < 1 || number > 255) return kInvalidHandle;
  return slots_[number] ? kAccessDenied : kOk;  // already open
}

void TextFiles::Seat(int number, std::unique_ptr<Slot> slot) {
  slots_[number] = std::move(slot);
  highest_opened_ = std::max(highest_opened_, number);
}

int TextFiles::Open(int number, const std::string& dos_name, FileMode mode) {
  if (const int vacant = Vacant(number); vacant != kOk) return vacant;
  DosFile file;
  const int result = dos_.Open(dos_name, mode, file);
  if (result != kOk) return result;
  auto slot = std::make_unique<Slot>();
  slot->mode = mode;
  if (mode == FileMode::kInput) slot->buffer = std::move(spare_in_);
  slot->size = file.SizeAtOpen();
  if (mode == FileMode::kAppend && slot->size > 0) {
    off_t size = slot->size;
    char last = 0;
    if (file.ByteAt(size - 1, last) && last == kCtrlZ) {
      // A Ctrl-Z at the end would hide every appended line from DOS
      // readers: it goes with the first write.
      slot->cut_before_write = --size;
      last = size > 0 && file.ByteAt(size - 1, last) ? last : '\n';
    }
    // A last line without its end would swallow the first appended line.
    if (size > 0 && last != '\n' && last != '\r') slot->line_end_first = line_end_;
  }
  slot->file = std::move(file);
  Seat(number, std::move(slot));
  return kOk;
}

int TextFiles::OpenDiscarding(int number) {
  if (const int vacant = Vacant(number); vacant != kOk) return vacant;
  auto slot = std::make_unique<Slot>();
  slot->mode = FileMode::kOutput;
  slot->discarding = true;
  Seat(number, std::move(slot));
  return kOk;
}

int TextFiles::StartAnew(int number) {
  if (!IsOpen(number)) return kInvalidHandle;
  Slot& s = *slots_[number];
  if (s.mode != FileMode::kAppend || s.size != s.file.SizeAtOpen()) return kAccessDenied;
  const int result = s.file.StartAnew();
  if (result != kOk) return result;
  s.mode = FileMode::kReplace;
  s.size = 0;
  s.cut_before_write = -1;
  // A line end for a last line without one was the old file's.
  s.line_end_first.clear();
  s.out.clear();
  return kOk;
}

bool TextFiles::ReadLine(int number, std::string& line) {
  line.clear();
  std::string_view view;
  if (!ReadLineView(number, view, line)) return false;
  if (view.data() != line.data()) line.assign(view);
  return true;
}

bool TextFiles::ReadLineView(int number, std::string_view& line, std::string& spill) {
  line = {};
  if (!IsOpen(number)) return false;
  Slot& s = *slots_[number];
  if (s.mode != FileMode::kInput) return false;
  return s.NextLine(line, spill);
}

void TextFiles::LimitLines(int number, size_t longest) {
  if (IsOpen(number)) slots_[number]->longest = longest;
}

int TextFiles::CutLines(int number) const {
  return IsOpen(number) ? slots_[number]->cut_lines : 0;
}

bool TextFiles::AtEnd(int number) {
  if (!IsOpen(number)) return true;
  Slot& s = *slots_[number];
  if (s.mode != FileMode::kInput) return true;
  if (s.ctrl_z) return true;
  s.SkipPendingLf();
  return !s.Fill() || s.buffer[s.pos] == kCtrlZ;
}

TextFiles::Slot* TextFiles::Writable(int number, int& result) {
  if (!IsOpen(number)) {
    result = kInvalidHandle;
    return nullptr;
  }
  Slot& s = *slots_[number];
  result = s.mode == FileMode::kInput ? kAccessDenied : s.result;
  return result == kOk ? &s : nullptr;
}

int TextFiles::WriteLine(int number, std::string_view line) {
  int result;
  Slot* const s = Writable(number, result);
  if (s == nullptr) return result;
  s->out.append(line);
  s->out.append(line_end_);
  if (s->out.size() >= kBufferSize) return s->Flush();
  return kOk;
}

int TextFiles::WriteText(int number, std::string_view lines) {
  int result;
  Slot* const s = Writable(number, result);
  if (s == nullptr) return result;
  s->out.append(lines);
  return s->FlushWholeBlocks();
}

std::string* TextFiles::TextBuffer(int number) {
  int result;
  Slot* const s = Writable(number, result);
  if (s == nullptr) return nullptr;
  if (s->out.capacity() < spare_out_.capacity()) {
    // Lines made here grow no buffer a closed file grew before.
    spare_out_.assign(s->out);
    s->out.swap(spare_out_);
  }
  return &s->out;
}

// The lines are in the buffer already: what WriteText does with none more.
int TextFiles::TextWritten(int number) { return WriteText(number, {}); }

int TextFiles::Flush(int number) {
  if (!IsOpen(number)) return kInvalidHandle;
  Slot& s = *slots_[number];
  if (s.mode == FileMode::kInput) return kOk;
  return s.Flush();
}

int TextFiles::Close(int number) { return CloseSlot(number, true); }

void TextFiles::Abandon(int number) { static_cast<void>(CloseSlot(number, false)); }

bool TextFiles::WritesBeside(int number) const {
  return IsOpen(number) && slots_[number]->file.WritesBeside();
}

int TextFiles::CloseSlot(int number, bool keep) {
  if (number < 1 || number > 255) return kInvalidHandle;
  if (!slots_[number]) return kOk;
  // A file closed ends a piece of work (an area's output listing): what the
  // other files were given meanwhile goes to the disk now, so that a disk
  // filling up later cannot take it along unseen. A failure sticks to that
  // file and comes back from its next write.
  for (int other = 1; other <= highest_opened_; ++other) {
    if (other != number && slots_[other] && slots_[other]->mode != FileMode::kInput) {
      slots_[other]->Flush();
    }
  }
  std::unique_ptr<Slot> slot = std::move(slots_[number]);
  int result = kOk;
  if (keep && slot->mode != FileMode::kInput) {
    result = slot->Flush();
  }
  // Delayed write errors (NFS, quotas) surface at close. The file tells the
  // kernel itself what became of it. One written beside the file it is to
  // replace that lost a write does not replace it.
  int closed = kOk;
  if (keep && result == kOk) {
    closed = slot->file.Close();
  } else {
    slot->file.Abandon();
  }
  if (slot->mode != FileMode::kInput) {
    if (result == kOk) result = closed;
    KeepBuffer(slot->out);
  } else if (slot->buffer) {
    spare_in_ = std::move(slot->buffer);
  }
  return result;
}

void TextFiles::KeepBuffer(std::string& out) {
  // One that grew for a line of a megabyte is let go.
  if (out.capacity() > spare_out_.capacity() && out.capacity() <= kKeptBufferLimit) {
    spare_out_.swap(out);
  }
}

void TextFiles::CloseAll() {
  // The last resort at the end of a run, which has no one left to tell: a
  // file whose result matters is closed by its own work first.
  for (int number = 1; number <= highest_opened_; ++number) {
    if (slots_[number]) static_cast<void>(Close(number));
  }
}

int TextFiles::Kill(const std::string& dos_name) {
  std::string host;
  if (dos_.Resolve(dos_name, false, host) == kOk) {
    for (int number = 1; number <= highest_opened_; ++number) {
      if (slots_[number] && slots_[number]->file.HostPath() == host) {
        return kAccessDenied;  // open
      }
    }
  }
  return dos_.DeleteFile(dos_name);
}

void TextFiles::SetLineEnd(std::string_view end) { line_end_ = end; }

std::string_view TextFiles::LineEnd() const { return line_end_; }

int TextFiles::LastResult(int number) const {
  if (!IsOpen(number)) return kOk;
  return slots_[number]->result;
}

int HeldTextFile::FreeNumber(int& number) const {
  if (number_ != 0) return kAccessDenied;  // already open
  number = files_.FreeFile();
  return number == 0 ? kTooManyOpenFiles : kOk;
}

int HeldTextFile::Hold(int number, int result) {
  if (result == kOk) number_ = number;
  return result;
}

int HeldTextFile::Open(const std::string& dos_name, FileMode mode) {
  int number = 0;
  const int result = FreeNumber(number);
  return Hold(number, result != kOk ? result : files_.Open(number, dos_name, mode));
}

int HeldTextFile::OpenDiscarding() {
  int number = 0;
  const int result = FreeNumber(number);
  return Hold(number, result != kOk ? result : files_.OpenDiscarding(number));
}

int HeldTextFile::Close() {
  if (number_ == 0) return kOk;
  return files_.Close(std::exchange(number_, 0));
}

void HeldTextFile::Abandon() {
  if (number_ != 0) files_.Abandon(std::exchange(number_, 0));
}

}  // namespace platform
