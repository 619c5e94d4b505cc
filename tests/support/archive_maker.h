// Archives for tests, made in the test: ZIP, 7z and tar through libarchive's
// writer (an encrypted ZIP too), and the formats it reads but cannot write
// (LHA, RAR 4 and 5, CAB) built by hand with their members stored, each as
// small as its format allows.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tarvik::testing {

struct ArchiveItem {
  std::string name;
  std::string bytes;
  // AE_IFLNK for a symbolic link to `bytes`.
  unsigned type = AE_IFREG;
};

// Writes an archive in libarchive's format `format` ("zip", "7zip",
// "ustar"), with writer options (e.g. "zip:compression=store") and a
// passphrase when not empty. True when every call succeeded.
inline bool WriteArchive(const std::string& path, const std::string& format,
                         const std::vector<ArchiveItem>& items, const std::string& options = "",
                         const std::string& passphrase = "") {
  struct archive* a = archive_write_new();
  bool ok = archive_write_set_format_by_name(a, format.c_str()) == ARCHIVE_OK;
  if (ok && !options.empty()) ok = archive_write_set_options(a, options.c_str()) == ARCHIVE_OK;
  if (ok && !passphrase.empty()) {
    ok = archive_write_set_passphrase(a, passphrase.c_str()) == ARCHIVE_OK;
  }
  ok = ok && archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK;
  for (const ArchiveItem& item : items) {
    if (!ok) break;
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, item.name.c_str());
    const bool link = item.type == AE_IFLNK;
    archive_entry_set_size(entry, link ? 0 : static_cast<la_int64_t>(item.bytes.size()));
    archive_entry_set_filetype(entry, item.type);
    if (link) archive_entry_set_symlink(entry, item.bytes.c_str());
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_mtime(entry, 820454400, 0);  // 1996-01-01
    ok = archive_write_header(a, entry) == ARCHIVE_OK &&
         (link || item.bytes.empty() ||
          archive_write_data(a, item.bytes.data(), item.bytes.size()) ==
              static_cast<la_ssize_t>(item.bytes.size()));
    archive_entry_free(entry);
  }
  ok = archive_write_close(a) == ARCHIVE_OK && ok;
  archive_write_free(a);
  return ok;
}

namespace archive_bytes {

inline void Put16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
inline void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// CRC-16 as LHA and ARC keep it (polynomial 0xA001, reflected).
inline uint16_t Crc16(const std::string& bytes) {
  uint16_t crc = 0;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

// CRC-32 as ZIP and RAR keep it.
inline uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFF;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}

constexpr uint32_t kDosTime = (16u << 25) | (1u << 21) | (1u << 16);  // 1996-01-01 00:00

}  // namespace archive_bytes

// An LHA archive of level-0 headers, every member stored (-lh0-).
inline std::string LhaArchive(const std::vector<ArchiveItem>& items) {
  using namespace archive_bytes;
  std::string out;
  for (const ArchiveItem& item : items) {
    std::string header = "-lh0-";
    Put32(header, static_cast<uint32_t>(item.bytes.size()));  // packed
    Put32(header, static_cast<uint32_t>(item.bytes.size()));  // original
    Put32(header, kDosTime);
    header += '\x20';  // archive attribute
    header += '\0';    // level 0
    header += static_cast<char>(item.name.size());
    header += item.name;
    Put16(header, Crc16(item.bytes));
    uint8_t sum = 0;
    for (unsigned char c : header) sum = static_cast<uint8_t>(sum + c);
    out += static_cast<char>(header.size());
    out += static_cast<char>(sum);
    out += header + item.bytes;
  }
  return out + '\0';
}

// A RAR 1.5-4.x archive, every member stored (method 0x30).
inline std::string RarArchive(const std::vector<ArchiveItem>& items) {
  using namespace archive_bytes;
  // A block: its CRC (the low half of the CRC-32 of what follows it), then
  // type, flags, size and the rest.
  const auto block = [](uint8_t type, uint16_t flags, const std::string& rest) {
    std::string body;
    body += static_cast<char>(type);
    Put16(body, flags);
    Put16(body, static_cast<uint32_t>(7 + rest.size()));
    body += rest;
    std::string out;
    Put16(out, Crc32(body) & 0xFFFF);
    return out + body;
  };
  std::string out = std::string("Rar!\x1A\x07\x00", 7);
  out += block(0x73, 0, std::string(6, '\0'));  // the archive header
  for (const ArchiveItem& item : items) {
    std::string rest;
    Put32(rest, static_cast<uint32_t>(item.bytes.size()));  // packed
    Put32(rest, static_cast<uint32_t>(item.bytes.size()));  // unpacked
    rest += '\0';                                           // made on MS-DOS
    Put32(rest, Crc32(item.bytes));
    Put32(rest, kDosTime);
    rest += '\x14';  // version 2.0 needed to unpack
    rest += '\x30';  // stored
    Put16(rest, static_cast<uint32_t>(item.name.size()));
    Put32(rest, 0x20);  // archive attribute
    rest += item.name;
    out += block(0x74, 0x8000, rest) + item.bytes;
  }
  return out + block(0x7B, 0x4000, "");  // the end of the archive
}

// A RAR 5 archive, every member stored. Its numbers are variable-length
// (seven bits a byte, the high bit set on all bytes but the last), and each
// header is led by the CRC-32 of its size and body.
inline std::string Rar5Archive(const std::vector<ArchiveItem>& items) {
  using namespace archive_bytes;
  const auto number = [](uint64_t value) {
    std::string out;
    do {
      const uint8_t low = value & 0x7F;
      value >>= 7;
      out += static_cast<char>(low | (value ? 0x80 : 0));
    } while (value);
    return out;
  };
  const auto header = [&](const std::string& body) {
    const std::string sized = number(body.size()) + body;
    std::string out;
    Put32(out, Crc32(sized));
    return out + sized;
  };
  std::string out = std::string("Rar!\x1A\x07\x01\x00", 8);
  out += header(number(1) + number(0) + number(0));  // the main header: no flags
  for (const ArchiveItem& item : items) {
    std::string body = number(2) + number(0x02);  // a file, with a data area
    body += number(item.bytes.size());
    body += number(0x04);  // file flags: its CRC-32 follows
    body += number(item.bytes.size());
    body += number(0x20);  // attributes
    Put32(body, Crc32(item.bytes));
    body += number(0);  // stored, version 0
    body += number(0);  // made on Windows
    body += number(item.name.size()) + item.name;
    out += header(body) + item.bytes;
  }
  return out + header(number(5) + number(0) + number(0));  // the end of the archive
}

// A cabinet of one folder, every member stored.
inline std::string CabArchive(const std::vector<ArchiveItem>& items) {
  using namespace archive_bytes;
  std::string files;
  std::string data;
  for (const ArchiveItem& item : items) {
    Put32(files, static_cast<uint32_t>(item.bytes.size()));
    Put32(files, static_cast<uint32_t>(data.size()));  // offset in the folder
    Put16(files, 0);                                   // folder 0
    Put16(files, kDosTime >> 16);
    Put16(files, kDosTime & 0xFFFF);
    Put16(files, 0x20);
    files += item.name + '\0';
    data += item.bytes;
  }
  constexpr uint32_t kHeader = 36, kFolder = 8;
  const uint32_t data_at = kHeader + kFolder + static_cast<uint32_t>(files.size());
  std::string block;  // one data block (a checksum of 0 is none)
  Put32(block, 0);
  Put16(block, static_cast<uint32_t>(data.size()));
  Put16(block, static_cast<uint32_t>(data.size()));
  block += data;
  std::string out = "MSCF";
  Put32(out, 0);
  Put32(out, data_at + static_cast<uint32_t>(block.size()));  // cabinet size
  Put32(out, 0);
  Put32(out, kHeader + kFolder);  // first file entry
  Put32(out, 0);
  out += '\x03';
  out += '\x01';  // version 1.3
  Put16(out, 1);  // folders
  Put16(out, static_cast<uint32_t>(items.size()));
  Put16(out, 0);        // flags
  Put16(out, 0);        // set id
  Put16(out, 0);        // number in the set
  Put32(out, data_at);  // the folder's first data block
  Put16(out, 1);        // data blocks
  Put16(out, 0);        // stored
  return out + files + block;
}

}  // namespace tarvik::testing
