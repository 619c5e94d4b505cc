// What the columns of a listing line hold: the size, date and time fields as
// listings write them, and the forms in which a file line's first columns
// name its file.
#pragma once

#include <string>
#include <string_view>

namespace tarvik {

// A size as listings write it: digits, in groups parted by "," or "." (1,234
// or 1.234.567), then at most a unit: b or B, or k, K or M with an optional b
// or B after it (640K, 1.2MB, 512b).
[[nodiscard]] bool LooksLikeSize(std::string_view word);

// A date of three numbers parted twice by the same "-", "/" or ".": one or
// two digits, one or two, then two or four (MM-DD-YY, DD.MM.YY, MM/DD/YYYY,
// YY-MM-DD), or four digits first, then one or two, one or two (YYYY-MM-DD).
[[nodiscard]] bool LooksLikeDate(std::string_view word);

// A time: one or two digits, ":" and two digits, once or twice (14:39,
// 2:39:05), then optionally a, p, am or pm in either case (2:39p).
[[nodiscard]] bool LooksLikeTime(std::string_view word);

// True when columns `first` to `last` (counted from 1, inclusive; columns
// past the end of the text hold nothing) hold nothing but blanks, or a size
// and a date, optionally followed by a time. A word that runs across either
// edge of the columns is taken whole, so a description that starts inside
// them is never taken for a field.
[[nodiscard]] bool HoldsSizeAndDate(std::string_view text, int first, int last);

// The names under which a file line's file may be on the CD, beside the
// name its columns 1 to 12 give as they stand (or as an eight-plus-three
// name with a blank for the dot), tried only when that one is not found.
struct OtherNameForms {
  // The base and the extension written apart: ANIMAL  .BAS, VIDEO      EXE,
  // COPYRIGH T give ANIMAL.BAS, VIDEO.EXE, COPYRIGH.T. Empty when the line
  // does not start so.
  std::string apart;
  // Where the extension of `apart` ends in the text (the index past it),
  // which may be past column 12 (VIDEO      EXE); 0 when there is none.
  size_t apart_end = 0;
  // The first word of columns 1 to 12 when it is a valid DOS name by itself
  // (2all.zip of "2all.zip  12"); empty otherwise.
  std::string first_word;
  // Whether the line names a file at all, found or not: by its columns 1 to
  // 12 (as they stand, or eight-plus-three with a blank), by a base and
  // extension apart that end by column 12, or by a first word that a size
  // follows. A heading (GAMES FOR DOS) names none.
  bool names_a_file = false;
};

// The other forms of `text`, a file line that starts in column 1, trimmed;
// `listed` is the name its columns 1 to 12 give.
void FindOtherNameForms(std::string_view text, std::string_view listed, OtherNameForms& forms);

// True when `name` is a valid DOS 8.3 name, letters of either case.
[[nodiscard]] bool IsDosFileName(std::string_view name);

}  // namespace tarvik
