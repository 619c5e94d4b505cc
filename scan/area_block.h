// The area control file writer: the nine-line FileArea block of each area,
// and the description prompt that previews the block and lets the operator
// type the area's description or end the processing of the CD-ROM.
#pragma once

#include <cstdint>
#include <string>

#include "scan/run_state.h"

namespace tarvik {

// Appends the block's nine lines, each ended by CR LF, to `out`.
void AppendAreaBlock(std::string& out, const Settings& s, int16_t area,
                     const std::string& description, const std::string& download_path,
                     const std::string& file_list_path);
// The same lines as a string of their own.
std::string AreaBlockText(const Settings& s, int16_t area, const std::string& description,
                          const std::string& download_path, const std::string& file_list_path);

// Appends the block to the open control file and puts it on the disk as one
// write, so that a block is never split by another. Returns 0 or the DOS
// result of the write.
int WriteAreaBlock(Context& c, int16_t area, const std::string& description,
                   const std::string& download_path, const std::string& file_list_path);

// The preview's twelve lines joined by the line separator.
std::string DescriptionPreview(const Context& c, int16_t area, const std::string& description,
                               const std::string& download_path, const std::string& file_list_path);

// Shows the preview and edits the description in place; Escape and Y set
// abort_flag to -1 and leave the backdrop on the screen.
void PromptDescription(Context& c, int16_t area, std::string& description,
                       const std::string& download_path, const std::string& file_list_path,
                       int16_t& abort_flag);

}  // namespace tarvik
