#include "driver/batch_run.h"

#include <cstring>
#include <string>
#include <utility>

#include "driver/maximus_warnings.h"
#include "driver/settings_file.h"
#include "driver/settings_validation.h"
#include "driver/tarvik.h"
#include "scan/number_text.h"

namespace tarvik {

namespace {

BatchResult Refused(std::string reason) { return {kBatchRefused, std::move(reason)}; }

BatchResult Run(Context& c, const BatchOptions& options) {
  platform::Machine& m = c.machine;
  RunState& run = c.run;
  Settings& s = run.settings;
  FindProgramDirectory(c);
  run.ControlFileNumber = static_cast<int16_t>(m.files.FreeFile());
  if (!LoadSettings(c, options.settings_file)) {
    return Refused(TooLargeSettingsText(options.settings_file));
  }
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
                                                : ControlFileChoice::kKeep;
  const bool passed = ValidateAll(c) == -1;
  if (run.ControlFileKept) {
    m.files.CloseAll();
    return Refused(s.CTLFILE +
                   " already exists: give --append to add the areas to it, or --overwrite to "
                   "start it anew");
  }
  if (run.ControlFileInUse) {
    m.files.CloseAll();
    return Refused(s.CTLFILE + " is in use by another TARVIK run");
  }
  if (!passed) {
    m.files.CloseAll();
    return {kBatchFailed, {}};
  }
  // What Maximus would cut or misread is said on standard error, as the
  // screen run's box says it; the run goes on.
  ShowMaximusWarnings(c);
  const bool made = RunScan(c);
  const std::string next_area = "next area: " + BareNumberText(s.STARTAREA);
  m.console.PrintLine(next_area);
  m.files.CloseAll();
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
  return Run(c, options);
}

}  // namespace tarvik
