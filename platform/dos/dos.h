// The DOS kernel over Linux folders: drives A-Z mapped to host folders, each
// with its own current directory; DOS names resolved to host paths; find
// first / find next on cached directory snapshots; files open by handle or
// for the numbered text files, each owning its descriptor; DOS errors.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_types.h"
#include "platform/dos/host.h"
#include "platform/dos/open_file.h"

namespace platform {

struct DosPath;

class Dos {
 public:
  // On the real host, or on the one given (which must outlive the kernel).
  Dos();
  explicit Dos(Host& host);
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  // --- Set-up ---------------------------------------------------------
  // Maps a drive letter to a host folder; an empty folder removes it.
  void MapDrive(char letter, const std::string& host_folder);
  // The host folder of a drive, or "" when it is not mapped.
  [[nodiscard]] std::string DriveFolder(char letter) const;
  // The start-up of a real run: DRIVE lines of the TARVIK.CFG beside the
  // program as started (argv0 searched on PATH, links not followed), else
  // in host_cwd; the defaults (C: is /, mounted CD/DVD file systems D:, ...);
  // the program's path and the current drive and directory from host_cwd.
  // A settings_host_path replaces the TARVIK.CFG beside the program: its
  // DRIVE lines are read, relative folders taken from its folder. The DOS
  // name of the file whose DRIVE lines were read is SettingsPath(). A file
  // larger than kMostSettingsBytes gives no drive: its settings are refused
  // whole too.
  void ConfigureFromHost(const std::string& argv0, const std::string& host_cwd,
                         const std::string& settings_host_path = "");
  // Sets the program's own file (a host path) and the folder current at
  // start (a host path): both shown through the drive map, a folder under no
  // drive getting the next free letter. The current drive and its current
  // directory become those of host_cwd.
  void SetStart(const std::string& program_host_path, const std::string& host_cwd);

  // --- Kernel calls (INT 21h) -------------------------------------------
  [[nodiscard]] int CurrentDrive() const;  // 0 = A (19h)
  void SelectDrive(int drive);             // 0 = A (0Eh); an unknown drive is ignored
  [[nodiscard]] int GetCurrentDirectory(
      int drive, std::string& path);  // 1 = A, 0 = current (47h); path without leading backslash
  [[nodiscard]] int ChangeDirectory(const std::string& path);  // 3Bh
  // The identity of a drive's current directory (1 = A, 0 = current), as
  // its folder was read: no call of the host when it is held.
  [[nodiscard]] int GetDirectoryIdentity(int drive, FolderIdentity& identity);
  [[nodiscard]] int FindFirst(const std::string& pattern, uint8_t mask, DosSearch& search,
                              FindEntry& entry);                    // 4Eh
  [[nodiscard]] int FindNext(DosSearch& search, FindEntry& entry);  // 4Fh
  // As FindFirst for callers that look at names and the directory bit only:
  // entries not stat'ed yet come without size, date and read-only bit, so a
  // search costs no host stat per entry.
  [[nodiscard]] int FindFirstNames(const std::string& pattern, uint8_t mask, DosSearch& search,
                                   FindEntry& entry);
  // The folders among what FindFirstNames and FindNext would give: the
  // result is FindFirstNames's (kOk when it finds any entry at all, a file,
  // "." or ".." too), folders the DOS names of the folder entries in the
  // same order, "." and ".." left out. No entry is made for a file.
  [[nodiscard]] int FindFolderNames(const std::string& pattern, uint8_t mask,
                                    std::vector<std::string>& folders);
  // The same for the files: their DOS names, in the same order.
  [[nodiscard]] int FindFileNames(const std::string& pattern, uint8_t mask,
                                  std::vector<std::string>& files);
  [[nodiscard]] int CreateFile(const std::string& name, uint8_t attribute, int& handle);  // 3Ch
  // Makes the file only if nothing at all has the name, not even what the
  // folder reads leave out: kFileExists then, and nothing is touched (5Bh).
  [[nodiscard]] int CreateNewFile(const std::string& name, uint8_t attribute, int& handle);
  [[nodiscard]] int OpenFile(const std::string& name, DosAccess access, int& handle);  // 3Dh
  [[nodiscard]] int CloseFile(int handle);                                             // 3Eh
  [[nodiscard]] int DeleteFile(const std::string& name);                               // 41h
  [[nodiscard]] int GetAttributes(const std::string& name, uint8_t& attribute);        // 4300h
  [[nodiscard]] int Version() const { return 5; }                                      // 30h
  // The program's path as DOS started it; "" when no drive holds it.
  [[nodiscard]] std::string ProgramPath() const;
  // The DOS name of a host path (an absolute one) through the drive map:
  // the deepest drive whose folder holds it, the folders that are there by
  // their DOS names, the rest upper-cased; a trailing slash becomes a
  // backslash. "" when no drive holds it: no letter is given out for it.
  [[nodiscard]] std::string ShowHostPath(const std::string& host_path);
  // The letter of the first drive from C: that is not mapped; 0 when none.
  [[nodiscard]] char FreeDriveLetter() const;
  // The DOS name of the settings file ConfigureFromHost read the drives
  // from; "" when there was none (or no drive letter was left for its
  // folder).
  [[nodiscard]] std::string SettingsPath() const;

  // What the host holds under a DOS name (the host name the name resolves
  // to, or would be made as).
  [[nodiscard]] int NameKind(const std::string& name, HostKind& kind);

  // --- For the numbered text files ----------------------------------------
  // Opens a file by DOS name: for input it must be there; for output it is
  // made anew (emptied when there), for append and replace made when
  // missing and held (FileMode says how; kSharingViolation when another run
  // holds it). The file comes back open in file (kOk) and tells the kernel
  // itself of what was written when it closes; a folder or anything but a
  // regular file is refused (access denied).
  [[nodiscard]] int Open(const std::string& name, FileMode mode, DosFile& file);
  // Whether a file could be written under the DOS name, asked without
  // writing one (a dry run): the file that is there, or a new file in the
  // name's folder (new_only: whatever is there). kOk, or the DOS result the
  // writing would meet: kSharingViolation for a file another run holds.
  [[nodiscard]] int CheckWrite(const std::string& name, bool new_only);
  // Closes the folder held open for a run of lookups in it, so that the
  // medium it is on can be taken out (at the end of a scan).
  void LetFolderGo();
  // Keeps the reads of one drive (0 = A; -1: of none) within its folder:
  // a folder or a file of it that a link leads out of that folder to is not
  // read (the call fails with kNotSameDevice), though its name is found.
  // Writes are not bound. A drive whose folder is the host's root holds
  // everything.
  void KeepWithinFolder(int drive);
  // Resolves a DOS name to a host path. For_create allows the last component
  // not to exist yet (its DOS name then becomes the host name). It names the
  // file and reads nothing: a drive kept within its folder does not bound it.
  [[nodiscard]] int Resolve(const std::string& name, bool for_create, std::string& host_path);
  // Resolves the DOS name of a file to be read as Open does: from the
  // folder's cached entry, with no look at the file itself (a folder gives
  // access denied).
  [[nodiscard]] int ResolveFile(const std::string& name, std::string& host_path);

  // --- For measurements ------------------------------------------------------
  // What the directory cache holds: bytes counted over its entries, folders.
  [[nodiscard]] size_t CacheBytes() const;
  [[nodiscard]] size_t CachedFolders() const;

 private:
  [[nodiscard]] int Find(const std::string& pattern, uint8_t mask, SearchKind kind,
                         DosSearch& search, FindEntry& entry,
                         std::vector<std::string>* names = nullptr);
  [[nodiscard]] int Create(const std::string& name, uint8_t attribute, bool only_new, int& handle);
  [[nodiscard]] int OpenHeld(std::string host_path, DosFile& file);
  // Opens a file kRewrite; OpenRewritten, one that may be there already.
  [[nodiscard]] int OpenToRewrite(const DosPath& parsed, DosFile& file);
  [[nodiscard]] int OpenRewritten(std::string host_path, DosFile& file);
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
