#include "driver/batch_run.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "driver/free_areas.h"
#include "driver/maximus_warnings.h"
#include "driver/settings_file.h"
#include "driver/settings_validation.h"
#include "driver/tarvik.h"
#include "scan/area_update.h"
#include "scan/number_text.h"

namespace tarvik {

namespace {

BatchResult Refused(std::string reason) { return {kBatchRefused, std::move(reason)}; }

// A DOS name with the host path it stands for, as a script's user looks for
// it: C:\BBS\FILEAREA.CTL (/srv/bbs/FILEAREA.CTL).
std::string WithHostPath(platform::Machine& m, const std::string& dos_name) {
  std::string host;
  if (m.dos.Resolve(dos_name, true, host) != platform::kOk) return dos_name;
  return dos_name + " (" + host + ")";
}

// Lines of the run's own on standard error, one each, as the boxes' are.
void Say(platform::Machine& m, const std::vector<std::string>& lines) {
  std::vector<std::string> paragraphs;
  for (const std::string& line : lines) {
    paragraphs.push_back(line);
    paragraphs.emplace_back();
  }
  m.backend().BoxText(paragraphs);
}

// What the scan left without an area, said once it is done; false when
// there was anything: not every area was made.
bool NothingSkipped(Context& c, bool made_all) {
  platform::Machine& m = c.machine;
  std::vector<std::string> lines;
  for (const SkippedFolder& skipped : c.run.SkippedFolders) {
    lines.push_back("No area was made of " + ShownName(c.run, skipped.folder) + ": " +
                    skipped.reason);
  }
  for (std::string& line : NoListingLines(c, made_all)) {
    lines.push_back(std::move(line));
  }
  if (!lines.empty()) Say(m, lines);
  return lines.empty();
}

BatchResult Run(Context& c, const BatchOptions& options) {
  platform::Machine& m = c.machine;
  RunState& run = c.run;
  Settings& s = run.settings;
  run.ShowName = [&m](const std::string& name) { return WithHostPath(m, name); };
  FindProgramDirectory(c);
  run.ControlFileNumber = static_cast<int16_t>(m.files.FreeFile());
  if (!LoadSettings(c, options.settings_file)) {
    return Refused(TooLargeSettingsText(options.settings_file));
  }
  if (!options.settings_line.empty()) m.console.PrintLine(options.settings_line);
  const bool next = options.start_area.kind == StartAreaOption::Kind::kNext;
  // A file started anew has no areas: next is STARTAREA then.
  if (!next || !options.overwrite) ApplyStartArea(c, options.start_area);
  if (options.add_files) s.ADDFILES = -1;
  if (s.GETDESCRIPTION == -1) {
    if (!options.no_prompt) {
      return Refused(
          "GETDESCRIPTION is on, and a batch run cannot ask for descriptions: give --no-prompt "
          "to take the folder paths");
    }
    s.GETDESCRIPTION = 0;
  }
  // Added to, or started anew beside itself, only by the scan's area
  // blocks: a failed run leaves the file as it was.
  run.ExistingControlFile = options.append      ? ControlFileChoice::kAdd
                            : options.overwrite ? ControlFileChoice::kReplace
                            : options.update    ? ControlFileChoice::kUpdate
                                                : ControlFileChoice::kKeep;
  run.DryRun = options.dry_run;
  const bool passed = ValidateAll(c) == -1;
  if (run.ControlFileKept) {
    return Refused(ShownName(run, s.CTLFILE) +
                   " already exists: give --append to add the areas to it, or --overwrite to "
                   "start it anew");
  }
  if (run.ControlFileInUse) {
    return Refused(ShownName(run, s.CTLFILE) + " is in use by another TARVIK run");
  }
  if (!passed) {
    return {kBatchFailed, {}};
  }
  // An update numbers the folders new to the file after its highest area,
  // and after any listing the file does not account for.
  NumberNewAreasAfterHighest(c);
  if (const AreaCollision collision = FindAreaCollision(c); collision.collides) {
    if (!next && !run.Update.active) {
      std::string reason;
      for (const std::string& line : collision.lines) reason += line + ": ";
      return Refused(reason + "give --start-area next to start this CD at " +
                     BareNumberText(collision.next));
    }
    // next passes over listings that no area accounts for as well.
    s.STARTAREA = collision.next;
  }
  // What Maximus would cut or misread is said on standard error, as the
  // screen run's box says it; the run goes on (no key can turn it back).
  static_cast<void>(ShowMaximusWarnings(c));
  const bool made_all = RunScan(c);
  const std::string next_area = "next area: " + BareNumberText(s.STARTAREA);
  m.console.PrintLine(next_area);
  const bool made = NothingSkipped(c, made_all) && made_all;
  // Lines that never reached standard output (closed or full) fail the run
  // as a file error does; the number to go on with is told where it can be
  // read.
  if (const int error = m.console.OutputError(true); error != 0) {
    return {kBatchFailed,
            std::string("cannot write to standard output: ") + std::strerror(error) + "; " +
                next_area};
  }
  return {made ? kBatchMade : kBatchFailed, {}};
}

}  // namespace

BatchResult RunBatch(platform::Machine& machine, const BatchOptions& options) {
  Dialogs dialogs(machine);
  RunState run;
  Context c{machine, dialogs, run};
  const BatchResult result = Run(c, options);
  // Whichever way the run ends, refused, failed or made, nothing of it
  // stays open.
  machine.files.CloseAll();
  return result;
}

}  // namespace tarvik
