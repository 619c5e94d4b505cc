// The area control file writer: the nine-line FileArea block of each area,
// and the description prompt that previews the block and lets the operator
// type the area's description or end the processing of the CD-ROM.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scan/run_state.h"

namespace tarvik {

// The block's values that name folders and files, as Maximus is to find
// them: the DOS paths, or for Maximus for UNIX the host's own paths.
struct BlockPaths {
  std::string download;
  std::string upload;
  std::string file_list;
};

// True when the settings ask for output that Maximus for UNIX reads.
[[nodiscard]] bool ForMaximusUnix(const Settings& s);

// The paths of an area's block: for Maximus for UNIX each DOS path is the
// host path it names through the drive map, in the host's own spelling.
[[nodiscard]] BlockPaths MaximusPaths(platform::Machine& m, const Settings& s,
                                      const std::string& download_path,
                                      const std::string& file_list_path);

// Why an area gets no block for Maximus for UNIX, or nothing when it gets
// one (always for any other Maximus): a host path in it holds what Maximus
// for UNIX reads as another path or as more lines (a control character, a
// backslash, a '%' or ';', a colon after its first character, a trailing
// blank), or the folder's path is too long for its line. The reason names
// the DOS path at fault.
[[nodiscard]] std::string UnixSkipReason(const Settings& s, const BlockPaths& paths,
                           const std::string& download_path, const std::string& file_list_path);

// Appends the block's nine lines, each ended by `line_end`, to `out`.
void AppendAreaBlock(std::string& out, const Settings& s, int16_t area,
                     const std::string& description, const BlockPaths& paths,
                     std::string_view line_end);
// The block for a DOS Maximus as a string of its own.
[[nodiscard]] std::string AreaBlockText(const Settings& s, int16_t area,
                                        const std::string& description,
                                        const std::string& download_path,
                                        const std::string& file_list_path);

// What Maximus will cut or misread in the block with these values: one
// reason for each fault, none for a block it reads as meant.
[[nodiscard]] std::vector<std::string> BlockFaults(const Settings& s,
                                                   const std::string& description,
                                                   const BlockPaths& paths);

// Appends the block to the open control file and puts it on the disk as one
// write, so that a block is never split by another; then notes the area
// when Maximus will not read the block as meant. Returns 0 or the DOS
// result of the write. An update keeps the block for the whole file, to be
// written when the scan is done; a dry run prints it instead.
// `paths` are the block's, made by MaximusPaths.
[[nodiscard]] int WriteAreaBlock(Context& c, int16_t area, const std::string& description,
                                 const BlockPaths& paths);

// The preview's twelve lines joined by the line separator.
[[nodiscard]] std::string DescriptionPreview(const Context& c, int16_t area,
                                             const std::string& description,
                                             const std::string& download_path,
                                             const std::string& file_list_path);

// Shows the preview and edits the description in place; Escape and Y set
// abort_flag to -1 and leave the backdrop on the screen.
void PromptDescription(Context& c, int16_t area, std::string& description,
                       const std::string& download_path, const std::string& file_list_path,
                       int16_t& abort_flag);

}  // namespace tarvik
