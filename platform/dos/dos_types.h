// The kernel's shared types: the DOS attribute bits and search masks, what
// a search gives and keeps, what the host holds under a name and what tells
// one folder from another. The calls (dos.h), the resolver and the folder
// cache all speak of them; none of these needs any of those.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// DOS attribute bits.
inline constexpr uint8_t kReadOnly = 0x01;
inline constexpr uint8_t kHidden = 0x02;
inline constexpr uint8_t kSystem = 0x04;
inline constexpr uint8_t kVolume = 0x08;
inline constexpr uint8_t kDirectory = 0x10;
inline constexpr uint8_t kArchive = 0x20;

// The search masks: the attributes a search may give besides plain files.
// Files: read-only, hidden, system, archive. Subfolders: read-only, hidden,
// directory. Anything: hidden, system, directory.
inline constexpr uint8_t kMaskFiles = kReadOnly | kHidden | kSystem | kArchive;
inline constexpr uint8_t kMaskSubdirs = kReadOnly | kHidden | kDirectory;
inline constexpr uint8_t kMaskAnything = kHidden | kSystem | kDirectory;

// How a file is opened by handle (the access code of the open call).
enum class DosAccess : uint8_t { kRead = 0, kWrite = 1, kReadWrite = 2 };

// What the host holds under a name, which a folder read shows only when it
// is a file or a folder: named pipes, devices, sockets and links to nothing
// are no DOS files.
struct HostKind {
  enum Type { kNothing, kFile, kFolder, kPipe, kSocket, kDevice };
  Type type = kNothing;
  bool link = false;  // the name is a symbolic link; type is what it leads to
};

// One directory entry as find first / find next report it.
struct FindEntry {
  uint8_t attribute = 0;
  uint16_t time = 0;  // DOS packed time
  uint16_t date = 0;  // DOS packed date
  int32_t size = 0;
  std::string name;   // 8.3, upper case, with the dot when there is an extension
};

// What tells a host folder from every other, whatever path reaches it: its
// device and inode.
struct FolderIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FolderIdentity&) const = default;
};

struct FolderIdentityHash {
  size_t operator()(const FolderIdentity& id) const {
    return static_cast<size_t>(id.inode * 0x9E3779B97F4A7C15u ^ id.device);
  }
};

// What a search gives: entries with sizes, dates and every attribute;
// entries as the folder read knows them (names and the directory bit);
// the DOS names of the folders or of the files alone (no entries made).
enum class SearchKind : uint8_t { kDetails, kNames, kFolderNames, kFileNames };

// One search: its own snapshot of the matching entries, so searches never
// disturb each other.
struct DosSearch {
  std::vector<FindEntry> entries;
  size_t next = 0;
};

}  // namespace platform
