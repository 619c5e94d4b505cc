// Updating a control file: the folders of a CD-ROM that it has areas of
// already are made again under their numbers, each block replaced where it
// stands, new folders numbered after the highest area; every other byte of
// the file stays, and the whole takes the old file's place at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scan/run_state.h"

namespace tarvik {

// The area number of a "FileArea <n>" line as Maximus's compiler reads the
// keyword (without regard to case, after any blanks); -1 for any other line.
[[nodiscard]] int16_t FileAreaNumber(std::string_view line);

// Reads the control file `name` whole, every byte, and finds its blocks.
// Returns 0 or the DOS result of the reading.
[[nodiscard]] int ReadControlFileBlocks(Context& c, const std::string& name,
                                        ControlFileUpdate& update);

// The numbers of the blocks whose Download names a folder of the drive to
// be scanned (CDROM) that holds a listing (FILESBBS), sorted: the folders of
// this CD-ROM the file has. For Maximus for UNIX, every block under the
// drive's folder.
[[nodiscard]] std::vector<int16_t> AreasOfThisCdrom(Context& c, const ControlFileUpdate& update);

// The screen's question, once the settings have passed and the operator has
// chosen to add to a control file that has areas of this CD-ROM: Y updates
// them (the file is started anew beside itself, to be written whole at the
// end of the scan), N adds new areas as before.
void OfferUpdate(Context& c);

// New areas of an update are numbered after the highest area of the file,
// or from STARTAREA when that is higher; when the file has area 32767, no
// number is left for them.
void NumberNewAreasAfterHighest(Context& c);

// For the area being made of the folder whose block would carry the
// Download value `download`: the number of the block the file has for it,
// which the scan's block then replaces, or 0 for a folder new to the file.
// A folder with more than one listing takes the file's blocks of its
// Download value one after the other. The old block's Desc, when it has
// one, becomes `description`: what the operator typed for the area stays.
[[nodiscard]] int16_t UpdatedAreaNumber(Context& c, const std::string& download,
                                        std::string& description);

// Keeps the block made of the area just numbered: it replaces its old block,
// or goes after the last line of the file for a new area.
void KeepUpdatedBlock(Context& c, std::string block);

// The control file of an update, written whole into the file started anew
// and put on the disk in one piece: the old bytes with the blocks replaced,
// then the new areas. Nothing when no area was made, or when it has been
// written already. Returns 0 or the DOS result of the write.
[[nodiscard]] int WriteUpdatedControlFile(Context& c);

}  // namespace tarvik
