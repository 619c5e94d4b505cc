#include "driver/batch_run.h"

#include <string>
#include <utility>

#include "driver/maximus_warnings.h"
#include "driver/settings_file.h"
#include "driver/settings_validation.h"
#include "driver/tarvik.h"
#include "primitives/dos_files.h"
#include "scan/number_text.h"

namespace tarvik {

namespace {

BatchResult Refused(std::string reason) { return {kBatchRefused, std::move(reason)}; }

// The validation left an existing control file alone (ControlFileChoice::kKeep).
bool ControlFileKept(Context& c) {
  platform::Machine& m = c.machine;
  const std::string& name = c.run.settings.CTLFILE;
  return !m.files.IsOpen(c.run.ControlFileNumber) && FileExists(m, name) &&
         FileSize(m, name) > 1;
}

BatchResult Run(Context& c, const BatchOptions& options) {
  platform::Machine& m = c.machine;
  RunState& run = c.run;
  Settings& s = run.settings;
  FindProgramDirectory(c);
  run.ControlFileNumber = static_cast<int16_t>(m.files.FreeFile());
  LoadSettings(c, options.settings_file.empty() ? kSettingsFileName : options.settings_file);
  if (s.GETDESCRIPTION == -1) {
    if (!options.no_prompt) {
      return Refused(
          "GETDESCRIPTION is on, and a batch run cannot ask for descriptions: give --no-prompt "
          "to take the folder paths");
    }
    s.GETDESCRIPTION = 0;
  }
  // Starting the file anew waits until every setting has passed: a failed
  // run must leave the file as it was.
  run.ExistingControlFile = options.append || options.overwrite ? ControlFileChoice::kAdd
                                                                : ControlFileChoice::kKeep;
  const bool passed = ValidateAll(c) == -1;
  if (!options.append && !options.overwrite && ControlFileKept(c)) {
    m.files.CloseAll();
    return Refused(s.CTLFILE +
                   " already exists: give --append to add the areas to it, or --overwrite to "
                   "start it anew");
  }
  if (!passed) {
    m.files.CloseAll();
    return {kBatchFailed, {}};
  }
  // What Maximus would cut or misread is said on standard error, as the
  // screen run's box says it; the run goes on.
  ShowMaximusWarnings(c);
  if (options.overwrite) {
    // Started anew by the scan's first area block: a scan that makes no area
    // leaves the file as it was.
    m.files.Close(run.ControlFileNumber);
    if (m.files.Open(run.ControlFileNumber, s.CTLFILE, platform::FileMode::kReplace) != 0) {
      // The validation has just opened it: only a file changed behind our
      // back gets here; it was opened for adding, so it is untouched.
      m.files.CloseAll();
      return {kBatchFailed, s.CTLFILE + " can not be started anew"};
    }
  }
  const bool made = RunScan(c);
  m.console.PrintLine("next area: " + BareNumberText(s.STARTAREA));
  m.files.CloseAll();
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
