// The settings record and the run state of the whole run. The main module
// owns them; they are declared here, beside the scan, because the scan is the
// lowest part of the program that reads and advances them.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dialogs/dialogs.h"
#include "platform/machine.h"

namespace tarvik {

struct Settings {
  std::string CDROM;
  std::string TYPE;
  std::string STORAGE;
  std::string UPLOAD;
  std::string ACCESS;
  std::string FILESBBS;
  std::string CTLFILE;
  int16_t STARTAREA = 0;
  int16_t LINELENGTH = 0;
  int16_t LEFTMARGIN = 0;
  int16_t STARTCOLUMN = 0;
  int16_t ENDCOLUMN = 0;
  int16_t GETDESCRIPTION = 0;
  int16_t MAKEMULTI = 0;
  int16_t SINGLELINE = 0;
  int16_t REMOVEDATE = 0;
  int16_t GETDATE = 0;
  // Which Maximus reads what the scan writes: UNIX for Maximus for UNIX,
  // any other value (DOS, the usual one) for the DOS, OS/2 and Windows
  // builds. Not on the form: only the settings file sets it.
  std::string MAXIMUS;
  // Files that no entry of a listing names are added to its area, and a
  // folder with files but no listing becomes an area of its files. Not on
  // the form either: the settings file sets it, or --add-files for a batch
  // run.
  int16_t ADDFILES = 0;
};

// The highest area number: numbers are held in 16 bits, and Maximus's own
// are never negative.
inline constexpr int16_t kLastAreaNumber = 32767;

// An area that Maximus will not read as it was meant, whose list came out
// empty, or that was not made for what Maximus would misread: said on the
// scan screen when the area is made, and listed again in one box when the
// CD-ROM is done.
struct AreaNotice {
  int16_t area = 0;
  std::string reason;
  bool skipped = false;  // the listing got no area
  bool added = false;    // files added to the area, no fault
};

// A folder of the CD-ROM that gave no area although it may hold listings:
// too deep, or with more listings than a folder may have. Said on the scan
// screen and listed again when the CD-ROM is done.
struct SkippedFolder {
  std::string folder;  // its DOS name, D:\GAMES
  std::string reason;
};

// What the control-file test does with a control file that is already
// there and not empty: ask the operator (on the screen), or, for a batch run,
// add the new areas to it, start it anew with the scan's first area, update
// the areas it has of this CD-ROM's folders, or leave it alone and fail the
// setting.
enum class ControlFileChoice { kAsk, kAdd, kReplace, kKeep, kUpdate };

// A FileArea block of a control file being updated: where it stands in the
// file, and the block the scan made of its folder again.
struct UpdatedBlock {
  size_t begin = 0;  // the "FileArea" line
  size_t end = 0;    // past the "End FileArea" line and an empty line after it
  bool empty_line_after = false;
  int16_t area = 0;
  std::string download;  // its Download value, as it stands
  bool has_description = false;
  std::string description;  // its Desc value
  bool taken = false;    // its folder has been scanned again
  std::string text;      // the new block; empty: the old one stays
};

// The control file as it was before an update, every byte, with its blocks;
// the scan's blocks go into it, and the whole takes the old file's place
// when the scan is done.
struct ControlFileUpdate {
  bool active = false;
  std::string old_text;
  std::vector<UpdatedBlock> blocks;
  int16_t highest = 0;  // the highest area number of the file
  // Each block's Download value as compared (see UpdatedAreaNumber), with
  // the block's index, sorted.
  std::vector<std::pair<std::string, int>> by_download;
  // The block the area being made replaces, or -1 for a new area.
  int current = -1;
  std::string added;  // the blocks of folders new to the file, in scan order
  bool written = false;
};

struct RunState {
  Settings settings;
  std::string MessageBuffer;
  int16_t AbortFlag = 0;
  int16_t FilesFound = 0;
  // Areas made of the files of folders with no listing (ADDFILES) by one
  // scan: a CD of them has areas, though no listing was found.
  int FolderAreas = 0;
  int16_t ControlFileNumber = 0;
  std::string LineSeparator = "\x0c";
  std::string SubdirPattern = "*.*";
  uint8_t StartColour = 0x07;
  std::string StartDrive;
  std::string StartDirectory;
  // The exit screen, installed by the main module so that the scan's Escape
  // question can end the program. After it has run, ProgramEnded is true and
  // every caller returns at once.
  std::function<void()> ExitProgram;
  bool ProgramEnded = false;
  // How a message names a file by its DOS name; unset, as it is. The batch
  // run adds the host path, for the operator who looks for the file.
  std::function<std::string(const std::string&)> ShowName;
  // Area number 32767 has been given out: the numbers are not wrapped to
  // negative ones, the next area stops the scan with a message instead.
  bool AreaNumbersUsedUp = false;
  ControlFileChoice ExistingControlFile = ControlFileChoice::kAsk;
  // The control-file test found the file there and, as kKeep says, left it
  // alone.
  bool ControlFileKept = false;
  // The control-file test found the file held by another run, which writes
  // it: this run must not.
  bool ControlFileInUse = false;
  // The control-file test chose to add to the file, or to update it; the
  // numbers of its FileArea blocks, sorted, which the scan must not give
  // again.
  bool AddingToControlFile = false;
  std::vector<int16_t> ControlFileAreas;
  // The control file being updated (--update, or Y to the screen's question).
  ControlFileUpdate Update;
  // A dry run (--dry-run): everything is read and tested, nothing written;
  // each block is printed instead.
  bool DryRun = false;
  // The notices of the CD-ROM being scanned, in the order the areas were made.
  std::vector<AreaNotice> AreaNotices;
  // The folders of that CD-ROM that gave no area, in the order walked.
  std::vector<SkippedFolder> SkippedFolders;
  // Every folder the scan of this CD-ROM has walked, by what it really is,
  // with the path it was walked as: links may lead to one folder by many
  // paths, and into a folder from inside it.
  std::unordered_map<platform::FolderIdentity, std::string, platform::FolderIdentityHash>
      WalkedFolders;
};

// A DOS name as the run's messages show it (RunState::ShowName).
[[nodiscard]] inline std::string ShownName(const RunState& run, const std::string& dos_name) {
  return run.ShowName ? run.ShowName(dos_name) : dos_name;
}

// A message text: the lines joined by the run's LineSeparator.
[[nodiscard]] inline std::string JoinLines(const RunState& run,
                                           std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (&line != lines.begin()) text += run.LineSeparator;
    text += line;
  }
  return text;
}

// The three state objects, handed down together.
struct Context {
  platform::Machine& machine;
  Dialogs& dialogs;
  RunState& run;
};

}  // namespace tarvik
