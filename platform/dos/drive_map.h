// Where the drive letters point on the host: the defaults (C: is /, mounted
// CD and DVD file systems from D: on), the DRIVE lines of TARVIK.CFG, and
// finding the program's own file as it was started.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/host.h"

namespace platform {

// Host folder per drive letter A-Z; "" when the letter is not mapped.
using DriveFolders = std::array<std::string, 26>;

// Lexically tidies a host path: no "." components, ".." taken back, no
// doubled or trailing slashes. Relative paths are taken from base.
[[nodiscard]] std::string NormalizeHostPath(std::string_view path, std::string_view base);

// The folder part of a host path ("/" for a file in the root).
[[nodiscard]] std::string HostDirName(const std::string& path);

// Whether a file system type of /proc/self/mounts is a CD's or DVD's:
// iso9660 and udf, and the images FUSE mounts for a user without root
// (fuse.fuseiso, fuse.iso9660, fuse.udf and the like).
bool IsDiscType(std::string_view type);

// Mount points of CD and DVD file systems (IsDiscType) in the text of
// /proc/self/mounts, sorted, their octal escapes decoded.
[[nodiscard]] std::vector<std::string> DiscMountPoints(std::string_view mounts_text);

// The type of the file system that holds a host folder (an absolute path):
// that of the deepest mount point above it; "" when none is known.
std::string MountType(std::string_view mounts_text, const std::string& folder);

// One line of the drive list: the letter, the folder, its file system and
// whether it can be written ("D: /media/cdrom (iso9660, read-only)"), or why
// the folder cannot be looked at.
[[nodiscard]] std::string DriveListLine(Host& host, char letter, const std::string& folder,
                                        std::string_view mounts_text);

// C: is /, the disc mount points D:, E:, ...
[[nodiscard]] DriveFolders DefaultDrives(std::string_view mounts_text);

// One line of the settings file: when it is a DRIVE line, sets letter and
// folder ("" removes the drive; a relative folder is taken from
// config_folder) and answers true. Every other line, junk included, is
// left alone (false).
[[nodiscard]] bool ParseDriveLine(std::string_view line, const std::string& config_folder,
                                  char& letter, std::string& folder);

// The most bytes a settings file may hold: a longer one is refused whole,
// its DRIVE lines here as its settings by the program's reader.
inline constexpr size_t kMostSettingsBytes = size_t{1} << 20;
// Why such a file is not read, in the messages that refuse it.
inline constexpr const char* kSettingsTooLarge = "larger than 1 MiB";

// Applies every DRIVE line of a settings file's text to drives.
void ApplyDriveLines(std::string_view file_text, const std::string& config_folder,
                     DriveFolders& drives);

// The program's file as started: argv0 with a slash is taken as it stands
// (from host_cwd when relative); without one it is looked for on path_env.
// Links are not followed. "" when it cannot be found. The files on the
// way are asked of host.
[[nodiscard]] std::string FindProgramFile(Host& host, const std::string& argv0,
                                          const std::string& host_cwd, const std::string& path_env);

}  // namespace platform
