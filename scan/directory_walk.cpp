// The directory walk. Every way out of a visit that ends the scan (the end
// question of the description prompt, the exit question, a file error) sets
// the abort flag, so that each level above returns at once.
#include "scan/directory_walk.h"

#include <algorithm>
#include <string>
#include <vector>

#include "dialogs/message_box.h"
#include "platform/dos/dos_errors.h"
#include "primitives/dos_files.h"
#include "primitives/keyboard_timer.h"
#include "primitives/strings.h"
#include "scan/area_block.h"
#include "scan/area_notices.h"
#include "scan/area_update.h"
#include "scan/folder_files.h"
#include "scan/listing_conversion.h"
#include "scan/number_text.h"

namespace tarvik {
namespace {

constexpr int16_t kDepthLimit = 45;
constexpr int16_t kDepthStep = 5;
constexpr int16_t kMostListings = 3;

std::string Drive(const Settings& s) { return s.CDROM.substr(0, 1) + ":"; }

// The DOS result behind the directory search that just failed, for the
// message; kOk when the search merely found nothing (an empty root reports
// "no more files").
int SearchResult(platform::Machine& m) {
  const int result = LastDosResult(m);
  return result == platform::kNoMoreFiles || result == platform::kFileNotFound ? platform::kOk
                                                                               : result;
}

// Ends the scan with a red box of the given lines: every file written so
// far stays, the driver's question follows.
void EndScanWithMessage(Context& c, std::initializer_list<std::string> lines,
                        int16_t& abort_flag) {
  c.run.MessageBuffer = JoinLines(c.run, lines);
  ShowUntilKey(c.dialogs, c.run.MessageBuffer, kSchemeWarning);
  abort_flag = -1;
}

// No number is left for another area.
void EndScanNumbersUsedUp(Context& c, int16_t& abort_flag) {
  EndScanWithMessage(c,
                     {"Area number " + BareNumberText(kLastAreaNumber) +
                          " has been used: no more areas can be made.",
                      "", "The scan of this CD-ROM ends here.", "", "Press <ANY KEY> to continue."},
                     abort_flag);
}

// A file error the walk cannot get past: the box names the file and the
// reason.
void StopScan(Context& c, const std::string& what, const std::string& name, int result,
              int16_t& abort_flag) {
  EndScanWithMessage(c,
                     {what, ShownName(c.run, name),
                      "(" + platform::DescribeDosResult(result) + ")", "",
                      "The scan of this CD-ROM ends here.", "", "Press <ANY KEY> to continue."},
                     abort_flag);
}

// The keyboard check after each examined name: Escape asks whether to leave
// the program, any other key pauses until the next one; a terminal that hung
// up counts as Escape. False when the program has ended.
bool CheckKeyboard(Context& c, int16_t& abort_flag) {
  platform::Machine& m = c.machine;
  const std::string key = m.keyboard.ReadKey();
  if (key.empty() && !m.keyboard.InputEnded()) return true;
  if (key.empty() || key == "\x1b") {
    c.run.MessageBuffer = "Are you sure you wish to exit program (Y or N)?";
    abort_flag = AskYesNo(c.dialogs, c.run.MessageBuffer, kSchemeWarning);
    if (abort_flag != 0) {
      if (c.run.ExitProgram) c.run.ExitProgram();
      return false;
    }
    return true;
  }
  WaitForKey(m);
  return true;
}

// A count and what it counts, in the singular for one.
std::string Counted(size_t count, const char* one, const char* more) {
  return BareNumberText(static_cast<int16_t>(std::min<size_t>(count, 32767))) + " " +
         (count == 1 ? one : more);
}

// What one line of the notices' box holds after the area's number.
size_t RoomAfterArea(int16_t area) {
  return kBoxLineLength - ("Area " + BareNumberText(area) + ": ").size();
}

// `head` and the first of `names`, as many as one line of the notices' box
// holds after the area's number, with room for how many more there are.
std::string NamesThatFit(int16_t area, const std::string& head,
                         const std::vector<std::string>& names) {
  auto more = [](size_t left) { return " and " + Counted(left, "more", "more"); };
  const size_t room = RoomAfterArea(area);
  std::string shown_names = names[0];
  size_t shown = 1;
  for (; shown < names.size(); ++shown) {
    const size_t left = names.size() - shown - 1;
    const std::string next = ", " + names[shown];
    if (head.size() + shown_names.size() + next.size() + (left == 0 ? 0 : more(left).size()) >
        room) {
      break;
    }
    shown_names += next;
  }
  if (shown < names.size()) shown_names += more(names.size() - shown);
  return head + shown_names;
}

// What a caller of the area would miss: the lines that named no file (now
// text), and the files of the folder that no entry names (the folder's
// listings need none), the first of them by name, as many as one line of
// the notices' box holds.
void NoteEntriesAndFiles(Context& c, int16_t area, const std::string& found,
                         const ConversionStatus& status) {
  if (status.no_file_lines > 0) {
    NoteArea(c, area,
             Counted(static_cast<size_t>(status.no_file_lines), "line", "lines") + " of " + found +
                 (status.no_file_lines == 1 ? " names" : " name") + " no file; written as text");
  }
  // With ADDFILES they are in the area now: the notice of what was added
  // says so.
  if (c.run.settings.ADDFILES != 0) return;
  std::vector<std::string> unnamed;
  for (const std::string& name : status.unnamed) {
    if (!IsListingName(name, c.run.settings.FILESBBS)) unnamed.push_back(name);
  }
  if (unnamed.empty()) return;
  NoteArea(c, area,
           NamesThatFit(area, Counted(unnamed.size(), "file", "files") + " named by no entry: ",
                        unnamed));
}

// The files added to an area (ADDFILES), how many of them were described
// from their archives, the archives that could not be read, and the files
// that were not added.
void NoteAddedFiles(Context& c, int16_t area, const ConversionStatus& status) {
  if (status.added > 0) {
    NoteAddedArea(c, area,
                  Counted(static_cast<size_t>(status.added), "file", "files") + " added, " +
                      BareNumberText(status.from_archive) + " described from " +
                      (status.from_archive == 1 ? "its archive" : "their archives"));
  }
  // A line of its own, so that each fits the box.
  if (status.from_descript_ion > 0) {
    NoteAddedArea(c, area,
                  Counted(static_cast<size_t>(status.from_descript_ion), "file", "files") +
                      " described from DESCRIPT.ION");
  }
  if (!status.archive_faults.empty()) {
    int archives = 0;
    for (const auto& fault : status.archive_faults) archives += fault.second;
    // As many faults on a line as the box holds after the area's number,
    // with room for the comma that says the next line goes on.
    const size_t room = RoomAfterArea(area);
    std::string line = Counted(static_cast<size_t>(archives), "archive", "archives") + " not read:";
    bool first = true;
    for (const auto& [fault, count] : status.archive_faults) {
      const std::string piece =
          BareNumberText(count) + " " + std::string(platform::ArchiveStatusName(fault));
      if (!first && line.size() + 2 + piece.size() + 1 > room) {
        NoteArea(c, area, line + ",");
        line = "and";
        first = true;
      }
      line += (first ? " " : ", ") + piece;
      first = false;
    }
    NoteArea(c, area, line);
  }
  if (!status.not_added.empty()) {
    NoteArea(c, area,
             NamesThatFit(area,
                          Counted(status.not_added.size(), "file", "files") +
                              " not added, names Maximus for UNIX cannot look up: ",
                          status.not_added));
  }
}

// Makes the area of one accepted listing (or, for an empty `found`, of the
// files of a folder with none): its progress lines, its output listing and
// then its block in the control file, so that a block always names a
// listing that is whole on the disk. A failure of either leaves no block.
// False when the scan ends here.
// An update gives a folder the control file has its old number: new_number
// is then false, and the walk's number is not used up.
bool MakeArea(Context& c, const std::string& found, const std::string& path, FileInfoRecord& info,
              bool& new_number, int16_t& abort_flag) {
  platform::Machine& m = c.machine;
  platform::TextFiles& files = m.files;
  const Settings& s = c.run.settings;
  const bool of_files = found.empty();
  if (!of_files) m.console.PrintLine("Found " + s.FILESBBS + ".  ");
  const std::string download = Drive(s) + path;
  // An area made again keeps the description its block had.
  std::string description = download;
  const int16_t kept = c.run.Update.active ? UpdatedAreaNumber(c, download, description) : 0;
  new_number = kept == 0;
  if (new_number && c.run.AreaNumbersUsedUp) {
    EndScanNumbersUsedUp(c, abort_flag);
    return false;
  }
  const int16_t area = new_number ? s.STARTAREA : kept;
  const std::string file_list = s.STORAGE + "FILES" + BareNumberText(area) + ".BBS";
  // Whatever the CD's names hold, the block is the nine lines it is meant
  // to be, or there is none. The paths are made once, for the test and the
  // block (the output listing is named as it will be made).
  const BlockPaths paths = MaximusPaths(m, s, download, file_list);
  if (const std::string reason = UnixSkipReason(s, paths, download, file_list); !reason.empty()) {
    NoteSkippedArea(c, area, reason);
    return true;
  }
  const std::string listing_name = download + (download.back() == '\\' ? "" : "\\") + found;
  // None is open for an area of the folder's files: its number is 0.
  platform::HeldTextFile listing(files);
  int result = of_files ? platform::kOk : listing.Open(found, platform::FileMode::kInput);
  // What a link leads to outside the CD-ROM's folder is not read: no area
  // is made of it, and the scan goes on.
  if (result == platform::kNotSameDevice) {
    NoteSkippedArea(c, area, listing_name + " is a link out of drive " + Drive(s));
    return true;
  }
  m.console.PrintLine(of_files ? "Listing the folder's files in " + file_list + " now."
                               : "Transferring " + s.FILESBBS + " to " + file_list + " now.");
  if (result != platform::kOk) {
    StopScan(c, "The listing can not be read:", listing_name, result, abort_flag);
    return false;
  }
  platform::HeldTextFile output(files);
  // A dry run converts the listing all the same, for what it tells, into a
  // file that keeps nothing.
  result = c.run.DryRun ? output.OpenDiscarding()
                        : output.Open(file_list, platform::FileMode::kRewrite);
  if (result != platform::kOk) {
    // Closed before the box waits: a closing puts what the control file
    // was given on the disk. (A file read has nothing to report.)
    static_cast<void>(listing.Close());
    StopScan(c, "The output listing can not be created:", file_list, result, abort_flag);
    return false;
  }

  // The operator is asked before the listing is converted: the prompt comes
  // as the area starts, the block follows the listing.
  if (s.GETDESCRIPTION != 0) {
    PromptDescription(c, area, description, download, file_list, abort_flag);
    // No block for this area; its output listing stays empty (one that was
    // there already stays as it was).
    if (abort_flag != 0) {
      output.Abandon();
      return false;
    }
  }
  const ConversionStatus status =
      s.SINGLELINE != 0
          ? ConvertSingleLine(c, listing.number(), output.number(), download, info)
          : ConvertMultiLine(c, listing.number(), output.number(), download, info);
  // Closing puts the whole listing on the disk (and reports what the host
  // had delayed) before its block is written. One that was there already
  // (an update's, or one the operator chose to write over) is replaced only
  // then, whole; a failure leaves it as it was.
  const bool beside = files.WritesBeside(output.number());
  int closed = platform::kOk;
  if (status.result == platform::kOk) {
    closed = output.Close();
  } else {
    output.Abandon();
  }
  static_cast<void>(listing.Close());
  if (status.result != platform::kOk || closed != platform::kOk) {
    // Neither half of an area is left: a resumed run would find a listing
    // that no block names. (One that cannot be taken back is written over
    // by the next run that gives this area number.)
    if (!c.run.DryRun && !beside) static_cast<void>(files.Kill(file_list));
    if (status.result != platform::kOk && !status.output) {
      StopScan(c, "The listing can not be read:", listing_name, status.result, abort_flag);
    } else {
      StopScan(c, "The output listing can not be written:", file_list,
               status.result != platform::kOk ? status.result : closed, abort_flag);
    }
    return false;
  }
  // A block that does not fit is taken back whole.
  result = WriteAreaBlock(c, area, description, paths);
  if (result != platform::kOk) {
    if (!c.run.DryRun) static_cast<void>(files.Kill(file_list));
    StopScan(c, "The control file can not be written:", s.CTLFILE, result, abort_flag);
    return false;
  }
  // The area is made all the same: the layout is not guessed at, the
  // operator is told.
  // (A list that files were added to is not empty.)
  if (status.text_lines > 0 && status.entries_written == 0 && status.no_file_lines == 0 &&
      status.added == 0) {
    NoteArea(c, area, found + " has no entry in column 1; the list is empty");
  }
  if (status.lines_cut > 0) {
    NoteArea(c, area,
             found + ": " + Counted(static_cast<size_t>(status.lines_cut), "line", "lines") +
                 " cut at " + std::to_string(kLongestLine) + " characters");
  }
  NoteEntriesAndFiles(c, area, found, status);
  NoteAddedFiles(c, area, status);
  if (of_files) ++c.run.FolderAreas;
  return true;
}

// Whether a folder with no listing holds a file to list (ADDFILES): one
// that is no listing and no DESCRIPT.ION.
bool HoldsFilesToAdd(Context& c, const std::string& download) {
  FolderFiles folder;
  folder.Load(c.machine, download);
  const std::vector<std::string> files = folder.Unnamed();
  return std::any_of(files.begin(), files.end(), [&](const std::string& name) {
    return IsFileToAdd(name, c.run.settings);
  });
}

}  // namespace

void WalkDirectory(Context& c, int16_t& depth, int16_t& abort_flag) {
  platform::Machine& m = c.machine;
  Settings& s = c.run.settings;
  // Printed lines that no longer reach their reader (a batch run's standard
  // output closed or full): the scan ends here, before the next folder, as
  // on a file error; its caller says why.
  if (m.console.OutputError() != 0) {
    abort_flag = -1;
    return;
  }
  if (depth > kDepthLimit) {
    // Named, so that the operator knows which part of the CD has no areas.
    const std::string folder = Drive(s) + CurrentDir(m, "");
    m.console.PrintLine("Too many levels: " + folder + " is not scanned");
    NoteSkippedFolder(c, folder, "more than 8 levels below the root");
    return;
  }
  if (depth == kDepthStep && s.STARTAREA != kLastAreaNumber) c.run.AreaNumbersUsedUp = false;

  const std::string path = CurrentDir(m, "");
  if (path.empty()) {
    std::string ignored;
    int result = m.dos.GetCurrentDirectory(0, ignored);
    if (result == platform::kOk) result = platform::kDriveNotReady;
    StopScan(c, "The current folder can not be read on drive", Drive(s), result, abort_flag);
    return;
  }
  const std::string shown = Drive(s) + path;

  // Links can lead into a folder by many paths, and back into a folder from
  // inside it: each folder is walked once, as the first path that reaches
  // it; the others are one line each.
  if (depth == kDepthStep) c.run.WalkedFolders.clear();
  platform::FolderIdentity identity;
  if (const int result = m.dos.GetDirectoryIdentity(0, identity); result != platform::kOk) {
    StopScan(c, "The folder can not be read:", shown, result, abort_flag);
    return;
  }
  if (const auto [walked, first] = c.run.WalkedFolders.try_emplace(identity, shown); !first) {
    m.console.PrintLine(shown + ": walked already as " + walked->second);
    return;
  }

  SetLastError(m, 0);
  const int16_t count = CountFiles(m, s.FILESBBS);
  if (LastCallFailed(m)) {
    if (const int result = SearchResult(m); result != platform::kOk) {
      StopScan(c, "The folder can not be searched:", shown, result, abort_flag);
      return;
    }
  }
  c.run.FilesFound =
      static_cast<int16_t>(std::min<int32_t>(kLastAreaNumber, int32_t{c.run.FilesFound} + count));
  NameArray names(count);
  if (count > 0) ReadFileNames(m, s.FILESBBS, names);
  m.console.PrintLine(shown);

  FileInfoRecord info;
  // One examined name (or, empty, the folder's own files): its area when
  // it is accepted, the keyboard check, its number used up. False when
  // the scan ends here.
  auto examine = [&](const std::string& found, bool accepted) {
    // An update's folders that have their areas need no number: only a
    // new one is stopped (in MakeArea).
    if (c.run.AreaNumbersUsedUp && !c.run.Update.active) {
      EndScanNumbersUsedUp(c, abort_flag);
      return false;
    }
    bool new_number = true;
    if (accepted && !MakeArea(c, found, path, info, new_number, abort_flag)) return false;
    if (!CheckKeyboard(c, abort_flag)) return false;
    // Every examined name uses up a number, accepted or not; the last
    // number is not passed, it is marked as used instead. An area that
    // kept its number in an update uses none.
    if (!new_number) return true;
    if (s.STARTAREA == kLastAreaNumber) {
      c.run.AreaNumbersUsedUp = true;
    } else {
      ++s.STARTAREA;
    }
    return true;
  };
  // An area was made of a listing of this folder, or its listings were
  // too many to make any: either way it is not listed from its files.
  bool listed = count > kMostListings;
  if (count > kMostListings) {
    const std::string matches = BareNumberText(count) + " files match " + s.FILESBBS;
    m.console.PrintLine(matches + ", more than " + BareNumberText(kMostListings) +
                        ": no area is made here");
    NoteSkippedFolder(c, shown,
                      matches + " (" + BareNumberText(kMostListings) + " at most make areas)");
  } else {
    for (int16_t i = 0; i < count; ++i) {
      const std::string found = Trim(names[i]);
      const bool accepted = IsListingName(found, s.FILESBBS);
      listed = listed || accepted;
      if (!examine(found, accepted)) return;
    }
  }
  // A folder no listing describes is listed from its files, after the
  // names examined.
  if (s.ADDFILES != 0 && !listed && HoldsFilesToAdd(c, shown)) {
    if (!examine("", true)) return;
  }
  m.console.PrintLine("");

  SetLastError(m, 0);
  const int16_t subdirs = CountSubdirs(m, c.run.SubdirPattern);
  if (LastCallFailed(m)) {
    if (const int result = SearchResult(m); result != platform::kOk) {
      StopScan(c, "The folder can not be searched:", shown, result, abort_flag);
      return;
    }
  }
  if (subdirs == 0) return;
  NameArray names_below(subdirs);
  ReadSubdirNames(m, c.run.SubdirPattern, names_below);
  const std::string base = path == "\\" ? "" : path;
  for (const std::string& name : names_below) {
    const std::string below = base + "\\" + Trim(name);
    const int result = m.dos.ChangeDirectory(below);
    if (result == platform::kNotSameDevice) {
      m.console.PrintLine(Drive(s) + below + ": a link out of drive " + Drive(s) + ", not walked");
      continue;
    }
    if (result != platform::kOk) {
      StopScan(c, "The folder can not be entered:", Drive(s) + below, result, abort_flag);
      return;
    }
    int16_t depth_below = static_cast<int16_t>(depth + kDepthStep);
    WalkDirectory(c, depth_below, abort_flag);
    if (abort_flag != 0 || c.run.ProgramEnded) return;
  }
}

}  // namespace tarvik
