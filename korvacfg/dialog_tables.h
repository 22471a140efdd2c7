// What every dialog of the editor shows and which record field each of its
// controls edits: titles, bounds, capacities, checks and the bits of the
// check-box words; the labels and the fields come from the table of fields.  The dialogs are built from these
// tables, and the edit buffers are filled from and stored into the record through them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/configuration.h"
#include "korvacfg/config_fields.h"
#include "korvacfg/input_checks.h"
#include "tui/geometry.h"

namespace korva::editor {

// One input line and how its text travels to and from the record.
struct InputRow {
  std::string label;
  int maxLength = 85;
  CheckKind check = CheckKind::kNone;
  int inputRight = 0;  // 0: the dialog's usual right edge
  std::function<std::string(const ConfigurationRecord&)> load;
  std::function<void(ConfigurationRecord&, const std::string&)> store;
};

struct InputDialogTable {
  std::string title;
  tui::Rect bounds;
  int labelRight = 22;  // labels from column 2 to here
  int inputLeft = 22;
  int inputRight = 54;
  tui::Rect accept;   // "~A~ccept", the default button
  tui::Rect discard;  // "~D~iscard"
  std::vector<InputRow> rows;
};

// One check box and the record byte it sets: a flag byte (1 for yes) or a
// Y/N byte.  The text is the field's label.
struct OptionItem {
  std::string text;
  const ConfigField* field = nullptr;
};

struct OptionDialogTable {
  std::string title;
  tui::Rect bounds;
  tui::Rect boxes;
  tui::Rect accept;
  tui::Rect discard;  // "Discard", without a hotkey
  std::vector<OptionItem> items;
};

enum class OptionDialog { kFileArea, kBulletin, kMessageMaintenance, kOther };
inline constexpr int kOptionDialogCount = 4;

enum class InputDialog {
  kSystemPaths,
  kBulletinPaths1,
  kBulletinPaths2,
  kAllfileListings,
  kOtherInformation,
  kArchiveTypes,
};
inline constexpr int kInputDialogCount = 6;

enum class ArchiverColumn {
  kCompressPrograms,
  kDecompressPrograms,
  kCompressParameters,
  kDecompressParameters
};

[[nodiscard]] const OptionDialogTable& optionDialogTable(OptionDialog which);
[[nodiscard]] const InputDialogTable& inputDialogTable(InputDialog which);
// The Newfile Information dialog of listing i (0 to 4).
[[nodiscard]] const InputDialogTable& newfileDialogTable(int listing);
// The Logfile Information dialog of slot i (0 to 4).
[[nodiscard]] const InputDialogTable& logfileDialogTable(int slot);
[[nodiscard]] const InputDialogTable& archiverDialogTable(ArchiverColumn column);

}  // namespace korva::editor
