#include "korva/external/control_files_check.h"

#include <string>

#include "korva/run/common_routines.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"
#include "korva/run/text_file.h"

namespace korva::external {

using run::RunContext;
using run::TextFile;

void checkControlFiles(RunContext& ctx) {
  run::showHeading(ctx, " Checking Control Files... ");

  platform::FileSystem& fs = ctx.files();
  const std::string controlFile = run::withBackslash(ctx.configuration.systemPath.text()) + "MENSCR.CTL";
  if (fs.exists(controlFile)) {
    const std::string temporary = run::joinPath(ctx.startDirectory, "Korva.Tmp");
    // Korva.Tmp is held open while this copy writes it and puts it in
    // place.  Another copy started from the same directory that is doing
    // the same just now holds it: MENSCR.CTL is then left to that copy
    // rather than rewritten from a file it is still writing.  One that no
    // copy holds is a dead run's leftover and is written anew.
    auto hold = fs.createNew(temporary);
    bool heldByAnotherCopy = false;
    if (!hold && hold.code() == platform::dos::kFileExists) {
      auto claim = fs.open(temporary, {platform::Access::kRead, platform::Share::kCompatibility});
      heldByAnotherCopy = !claim;
      if (claim) {
        (void)(*claim)->close();
        hold = fs.open(temporary);
        // Gone meanwhile: the copy that held it has just finished the job.
        if (!hold && hold.code() == platform::dos::kFileNotFound) heldByAnotherCopy = true;
      }
    }
    if (heldByAnotherCopy) {
      // That copy puts MENSCR.CTL in order.
    } else if (hold) {
      {
        TextFile out = std::move(TextFile::create(fs, temporary))
                           .orThrow("external/control_files_check:create-tmp-in-check-control-files-1");
        TextFile in =
            std::move(TextFile::openForReading(fs, controlFile)).orThrow("external/control_files_check:open");
        std::string line;
        bool terminated = false;
        while (!terminated && in.readLine(line)) {
          if (line.empty() || line.front() == ' ') continue;
          out.writeLine(line);
          terminated = line == "-";
        }
        if (!terminated) out.writeLine("-");
        in.close();
        out.close();
      }
      // The copy goes beside MENSCR.CTL and is renamed over it, so the file
      // is never missing, also when the two directories lie on different
      // drives.
      if (const platform::DosStatus copied = run::copyFile(fs, temporary, controlFile, true); !copied)
        platform::throwDosError(copied.code(), "external/control_files_check:replace", "replacing",
                                controlFile);
    } else {
      platform::throwDosError(hold.code(), "external/control_files_check:create-tmp-in-check-control-files-2",
                              "creating", temporary);
    }
  }

  run::showDone(ctx);
  run::setColour(ctx, run::colour::kGrey);
}

}  // namespace korva::external
