// Building and running the editor's dialogs.  Each run copies its edit
// buffer into the controls, runs the dialog modally and copies the controls
// back only when it ended with Accept.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "korvacfg/dialog_tables.h"
#include "korvacfg/edit_buffers.h"
#include "korvacfg/input_checks.h"
#include "platform/file_system.h"
#include "tui/application.h"
#include "tui/dialog.h"
#include "tui/list_box.h"

namespace korva::editor {

// Runs an input dialog on `texts`; returns the command it ended with
// (tui::cmd::kOk for Accept).
int runInputDialog(tui::Application& app, const InputDialogTable& table, TextBuffer& texts,
                   DirectoryProbe* probe);
// Runs a check-box dialog on `word`.
int runOptionDialog(tui::Application& app, const OptionDialogTable& table, std::uint16_t& word);

// Where an area selection dialog finds its areas and its map.
struct AreaFiles {
  platform::FileSystem& files;
  std::string filesRaPath;  // raDirectory + "FILES.RA"
  std::string workingCopy;  // the map is read from and written back here
  std::uint32_t areaCount = 0;
  std::uint16_t mapBytes = 0;  // newMapBytes
};

// The list texts for FILES.RA and one map: "n. name" padded to 40, with a
// blank and 0xFE behind the areas the map includes.  Areas without a name
// are left out; the others keep their numbers.
[[nodiscard]] std::vector<std::string> areaItems(const AreaFiles& where, std::span<const std::uint8_t> map);

class AreaSelectionDialog : public tui::Dialog {
 public:
  AreaSelectionDialog(const AreaFiles& where, const std::string& taskName, std::vector<std::uint8_t> map);
  void handleEvent(tui::Event& event) override;
  [[nodiscard]] const std::vector<std::uint8_t>& map() const { return map_; }
  [[nodiscard]] tui::ListBox& list() { return *list_; }

 private:
  void toggleFocused();
  const AreaFiles& where_;
  std::vector<std::uint8_t> map_;
  tui::ListBox* list_;
};

// Reads map k from the working copy, runs the selection, and writes the map
// back however the dialog ended.
void runAreaSelection(tui::Application& app, const AreaFiles& where, const std::string& taskName,
                      std::size_t k);

}  // namespace korva::editor
