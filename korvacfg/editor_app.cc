/*
 * Ties the editor together: it builds the menus, turns menu commands into dialogs on the edit
 * buffers, and saves or abandons the result. Most commands are a base number plus an offset, which
 * the menu side adds and onCommand subtracts to find the dialog or map. Dialog edits stay in the
 * buffers until a save, while area maps are changed in the working copy at once. Saving writes the
 * record into that copy and renames it over the configuration; leaving without a save removes it.
 * runEditor decides between the two by the flag that trySave sets.
 */
#include "korvacfg/editor_app.h"

#include <array>

#include "common/keyword_catalogue.h"
#include "common/path_text.h"
#include "common/whole_file.h"
#include "korvacfg/editor_commands.h"
#include "tui/controls.h"

namespace korva::editor {

namespace {

using tui::MenuItem;

// The editor's two area pages, as the keyword catalogue places their items.
constexpr auto kPage1 = editorPageItems<1, editorItemCount(1)>();
constexpr auto kPage2 = editorPageItems<2, editorItemCount(2)>();

std::vector<MenuItem> areaPage(std::span<const KeywordEntry* const> tasks) {
  std::vector<MenuItem> items;
  for (const KeywordEntry* t : tasks) {
    // The hot key is the item's letter: A for the first.
    std::string item = "~";
    // Positions count from 1, so position 3 gives 'C'; the tildes around the letter mark it as the
    // hot key.
    item += static_cast<char>('A' + t->editor.position - 1);
    item += "~ " + std::string(t->keyword);
    items.push_back({std::move(item), command::kAreaSelection + t->areaMap, std::string(t->editor.hint), {}});
  }
  return items;
}

// A map that no keyword claims yields an empty name instead of dereferencing null.
std::string taskOfMap(std::size_t k) {
  const KeywordEntry* entry = keywordOfAreaMap(k);
  return entry ? std::string(entry->keyword) : std::string();
}

// These three add the enum value to a base, the reverse of the subtraction in onCommand. The
// enumerators therefore have to stay below the count tested there, and the ranges must not
// overlap.
int option(OptionDialog d) { return command::kOptionDialog + static_cast<int>(d); }
int input(InputDialog d) { return command::kInputDialog + static_cast<int>(d); }
int archiver(ArchiverColumn c) { return command::kArchiverDialog + static_cast<int>(c); }

// Makes five items, the number fixed by kOrdinals; with "Listing" the third is "~3~rd Listing" and
// carries firstCommand + 2. onCommand takes that offset as the zero-based listing or slot.
std::vector<MenuItem> numbered(const char* noun, int firstCommand) {
  static constexpr std::array<const char*, 5> kOrdinals = {"~1~st ", "~2~nd ", "~3~rd ", "~4~th ", "~5~th "};
  std::vector<MenuItem> items;
  for (int i = 0; i < 5; ++i)
    items.push_back({std::string(kOrdinals[static_cast<std::size_t>(i)]) + noun, firstCommand + i, "", {}});
  return items;
}

constexpr char kPaletteBytes[] =
    "\x71\x70\x78\x74\x20\x28\x24\x17\x1F\x1A\x31\x31\x1E\x71\x00\x37\x3F\x3A\x13\x13\x3E\x21\x00\x70\x7F\x7A"
    "\x13\x13\x70\x7F\x00\x70\x7F\x7A\x13\x13\x70\x70\x7F\x7E\x20\x2B\x2F\x78\x2E\x70\x30\x3F\x3E\x1F\x2F\x1A"
    "\x20\x72\x31\x31\x30\x2F\x3E\x31\x13\x00\x00";
static_assert(sizeof(kPaletteBytes) - 1 == 63, "the application palette holds 63 attributes");

}  // namespace

// The length is passed because the table contains zero bytes; built from the pointer alone, the
// string would end at the first of them.
std::string editorPalette() { return std::string(kPaletteBytes, sizeof(kPaletteBytes) - 1); }

// Each entry is text, command, hint and submenu. Entries that open a submenu have command 0, the
// others an empty submenu, so a new leaf item needs a command that onCommand knows.
std::vector<MenuItem> editorMenus(const std::string& configName) {
  using OD = OptionDialog;
  using ID = InputDialog;
  using AC = ArchiverColumn;
  return {
      {"~I~nformation",
       0,
       "Information",
       {{"~K~ORVACFG", command::kAbout, "KORVACFG", {}}, {"~P~roduct", command::kProduct, "Product", {}}}},
      {"~O~ptions",
       0,
       "KORVA options",
       {{"~F~ile Area Options", option(OD::kFileArea), "Toggle file area options", {}},
        {"~B~ulletin Options", option(OD::kBulletin), "Toggle bulletin options - 1", {}},
        {"~M~essage/Maintenance Options",
         option(OD::kMessageMaintenance),
         "Toggle message/maintenance options",
         {}},
        {"~O~ther Options", option(OD::kOther), "Toggle other options", {}},
        {"Page ~1~ - Areas To Include", 0, "Define file areas to include (Page 1)", areaPage(kPage1)},
        {"Page ~2~ - Areas To Include", 0, "Define file areas to include (Page 2)", areaPage(kPage2)}}},
      {"~P~aths",
       0,
       "Path configurations",
       {{"~S~ystem Paths", input(ID::kSystemPaths), "Define system related paths", {}},
        {"Bulletin Paths - ~1~", input(ID::kBulletinPaths1), "Define bulletins - 1", {}},
        {"Bulletin Paths - ~2~", input(ID::kBulletinPaths2), "Define bulletins - 2", {}}}},
      {"~M~anager",
       0,
       "Allfiles/Newfiles/Logfiles set-up",
       {{"~A~llfiles", input(ID::kAllfileListings), "Define Allfiles listings", {}},
        {"~N~ewfiles", 0, "Define Newfiles listings", numbered("Listing", command::kNewfileDialog)},
        {"~L~ogfiles", 0, "Define logfiles to archive", numbered("Logfile", command::kLogfileDialog)}}},
      {"~C~ompression",
       0,
       "Compression/Decompression configuration",
       {{"~C~ompression Programs", archiver(AC::kCompressPrograms), "Define compression programs", {}},
        {"~D~ecompression Programs", archiver(AC::kDecompressPrograms), "Define decompression programs", {}},
        {"C~o~mpression Parameters",
         archiver(AC::kCompressParameters),
         "Define parameters for compression",
         {}},
        {"D~e~compression Parameters",
         archiver(AC::kDecompressParameters),
         "Define parameters for decompression",
         {}}}},
      {"O~t~her",
       0,
       "Miscellaneous options",
       {{"~A~rchive Types", input(ID::kArchiveTypes), "Define archive formats for options", {}},
        {"~M~iscellaneous", input(ID::kOtherInformation), "Define miscellaneous information", {}}}},
      {"~Q~uit",
       0,
       "Exit KORVACFG",
       {{"~S~ave " + configName, command::kSave, "Exit and save configuration", {}},
        {"~E~xit (No Save)", command::kExit, "Exit without saving configuration", {}}}},
  };
}

// The buffers are filled here once, from the record as loaded, and the dialogs then work on them
// alone. areaFiles_ takes copies of the names and sizes, so those must be settled before the
// editor is constructed.
EditorApp::EditorApp(tui::Backend& backend, platform::Platform& host, EditorFiles& files)
    : Application(backend, editorPalette(), editorMenus(files.configName),
                  {{"", tui::key::alt('X'), tui::cmd::kQuit},
                   {"~Alt-Z~ DOS Shell", tui::key::alt('Z'), command::kDosShell},
                   {"~F10~ Menu", tui::key::kF10, tui::cmd::kMenu}}),
      host_(host),
      files_(files),
      buffers_(fillEditBuffers(files.record)),
      probe_{host.files, files.startDirectory},
      areaFiles_{host.files, files.filesRaPath(), files.workingCopyName, files.areaCount, files.newMapBytes} {
}

EditorExit EditorApp::runEditor() {
  try {
    if (files_.mapsRepaired) {
      messageBox("The area maps of " + files_.configName + " were damaged and have been repaired", "Warning");
    }
    run();
  } catch (const platform::DosError&) {
    // The run-time error report follows; the working copy is no use to anyone.
    (void)host_.files.remove(files_.workingCopyName);
    throw;
  }
  // After a save the working copy has become the configuration through the rename, so there is
  // nothing to remove; otherwise removing it discards the area map changes.
  if (saved_) return EditorExit::kSaved;
  (void)host_.files.remove(files_.workingCopyName);
  return EditorExit::kQuit;
}

// Sorts the dialog commands by range: a base plus an offset below the count of its group. Those
// tests keep the unchecked table lookups in bounds. A DosError from an area selection is not
// caught here but left to runEditor.
void EditorApp::onCommand(int c) {
  try {
    if (c == command::kAbout) return showAbout();
    if (c == command::kProduct) return showProduct();
    if (c == command::kDosShell) return dosShell();
    if (c == command::kSave) return trySave();
    if (c == command::kExit) return endModal(tui::cmd::kQuit);
    if (c >= command::kAreaSelection && c < command::kAreaSelection + static_cast<int>(kAreaMapCount)) {
      const auto k = static_cast<std::size_t>(c - command::kAreaSelection);
      return runAreaSelection(*this, areaFiles_, taskOfMap(k), k);
    }
    if (c >= command::kOptionDialog && c < command::kOptionDialog + kOptionDialogCount) {
      const auto d = static_cast<OptionDialog>(c - command::kOptionDialog);
      (void)runOptionDialog(*this, optionDialogTable(d), buffers_.option(d));
      return;
    }
    if (c >= command::kInputDialog && c < command::kInputDialog + kInputDialogCount) {
      const auto d = static_cast<InputDialog>(c - command::kInputDialog);
      (void)runInputDialog(*this, inputDialogTable(d), buffers_.input(d), &probe_);
      return;
    }
    if (c >= command::kNewfileDialog && c < command::kNewfileDialog + static_cast<int>(kListingCount)) {
      const int i = c - command::kNewfileDialog;
      (void)runInputDialog(*this, newfileDialogTable(i), buffers_.newfiles[static_cast<std::size_t>(i)],
                           &probe_);
      return;
    }
    if (c >= command::kLogfileDialog && c < command::kLogfileDialog + static_cast<int>(kLogfileCount)) {
      const int i = c - command::kLogfileDialog;
      (void)runInputDialog(*this, logfileDialogTable(i), buffers_.logfiles[static_cast<std::size_t>(i)],
                           &probe_);
      return;
    }
    // The 4 is the number of ArchiverColumn values, which must also match the archiver array in
    // EditBuffers.
    if (c >= command::kArchiverDialog && c < command::kArchiverDialog + 4) {
      const auto col = static_cast<ArchiverColumn>(c - command::kArchiverDialog);
      (void)runInputDialog(*this, archiverDialogTable(col), buffers_.archiver(col), &probe_);
    }
  } catch (const std::bad_alloc&) {
    messageBox("Not enough memory available to complete operation.");
  }
}

namespace {
// Centres a box of the given width on the desktop: width 40 on an 80-column desktop leaves 20
// columns on each side.
void showBox(tui::Application& app, int width, const std::string& title, const std::string& text) {
  constexpr int kHeight = 11;
  const tui::Point d = app.desktop().size();
  const int left = (d.x - width) / 2;
  const int top = (d.y - kHeight) / 2;
  tui::Dialog box({left, top, left + width, top + kHeight}, title);
  // The text fills the frame less one column and line on each side and less
  // the three bottom lines, which hold the button.
  box.insert(std::make_unique<tui::StaticText>(tui::Rect{1, 1, width - 1, kHeight - 4}, text));
  auto* ok = box.insert(std::make_unique<tui::Button>(tui::Rect{15, 8, 25, 10}, "O~K~", tui::cmd::kOk, true));
  box.setCurrent(ok);
  app.execDialog(box);
}
}  // namespace

void EditorApp::showAbout() {
  showBox(*this, 40, "KORVACFG",
          tui::centredLines(
              {"Korva Toolkit Configuration", "", "Version 2.10", "", "Settings for the nightly KORVA run"}));
}

void EditorApp::showProduct() {
  showBox(*this, 45, "Product",
          tui::centredLines({"KORVA, KORVACFG and KORVAUPG", "", "Maintenance for RemoteAccess 2.00 boards",
                             "", "Configuration layout 2.10, revision 1"}));
}

void EditorApp::dosShell() {
  // A host program is recognised by a leading slash: /bin/bash is used as it is, while
  // C:\COMMAND.COM, an empty value or an unset variable gives /bin/sh.
  std::string shell = host_.environment.get("COMSPEC").value_or("");
  // COMSPEC may name a DOS command processor; only a host program can run.
  if (shell.empty() || shell.front() != '/') shell = "/bin/sh";
  suspend("Type EXIT to return to KORVACFG...");
  (void)host_.processes.run(shell, {});
  resume();
}

void EditorApp::save() {
  // Works on copies, so a failure on the way leaves files_.record and files_.header as they were.
  ConfigurationRecord record = files_.record;
  storeEditBuffers(buffers_, record);
  ConfigurationHeader header = files_.header;
  // The header has to state the map size that runAreaSelection used for the working copy.
  header.areaMapBytes = files_.newMapBytes;
  platform::FileSystem& fs = host_.files;
  saveConfiguration(fs, files_.workingCopyName, header, record);
  {
    // Flushed to the disk before it takes the configuration's place.
    auto copy = fs.open(files_.workingCopyName).orThrow("korvacfg/editor_app:open");
    // Flush and close are checked one by one, as either can report a write error, which has to
    // stop the save before the rename.
    copy->flush().orThrow("korvacfg/editor_app:flush");
    copy->close().orThrow("korvacfg/editor_app:close");
  }
  // The rename replaces the old file in one step: there is no moment
  // without a configuration file.
  fs.rename(files_.workingCopyName, files_.typedName).orThrow("korvacfg/editor_app:rename");
  // Without this the data would be on the disk, but the new directory entry might not survive a
  // crash.
  syncDirectoryOf(fs, files_.typedName).orThrow("korvacfg/editor_app:sync");
  files_.record = record;
  files_.header = header;
}

// Catches the DosError itself, so a failed save returns to the menus with the edit buffers kept;
// in runEditor it would remove the working copy and end the editor.
void EditorApp::trySave() {
  try {
    save();
  } catch (const platform::DosError& e) {
    bell();
    messageBox("Save failed (error " + std::to_string(e.code()) + "); " + files_.configName +
               " is unchanged");
    return;
  }
  // Reached only when save returned normally; runEditor reads the flag once the main loop has
  // ended.
  saved_ = true;
  endModal(tui::cmd::kQuit);
}

}  // namespace korva::editor
