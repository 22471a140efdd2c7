/*
 * Runs the editor's dialogs modally and moves the edited values in and out of their controls.
 * Input and option dialogs are built afresh from a table at each call, filled from the caller's
 * buffer and copied back unless cancelled. The area selection instead reads a map from the working
 * copy, toggles areas as list items are chosen, and writes the map back when the dialog closes.
 * Its list is made from FILES.RA together with the map, so it is rebuilt after each toggle.
 */
#include "korvacfg/dialogs.h"

#include <charconv>

#include "common/text.h"
#include "korva/radata/file_area_record.h"
#include "tui/check_boxes.h"
#include "tui/controls.h"
#include "tui/input_line.h"

namespace korva::editor {

namespace {
constexpr std::uint8_t kIncludedMark = 0xFE;
constexpr std::size_t kNameWidth = 40;
}  // namespace

int runInputDialog(tui::Application& app, const InputDialogTable& table, TextBuffer& texts,
                   DirectoryProbe* probe) {
  tui::Dialog dialog(table.bounds, table.title);
  std::vector<tui::InputLine*> lines;
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const InputRow& row = table.rows[r];
    const int y = 2 + 2 * static_cast<int>(r);
    const int right = row.inputRight != 0 ? row.inputRight : table.inputRight;
    auto* line = dialog.insert(std::make_unique<tui::InputLine>(tui::Rect{table.inputLeft, y, right, y + 1},
                                                                row.maxLength, makeCheck(row.check, probe)));
    dialog.insert(std::make_unique<tui::Label>(tui::Rect{2, y, table.labelRight, y + 1}, row.label, line));
    lines.push_back(line);
  }
  dialog.insert(std::make_unique<tui::Button>(table.accept, "~A~ccept", tui::cmd::kOk, true));
  dialog.insert(std::make_unique<tui::Button>(table.discard, "~D~iscard", tui::cmd::kCancel, false));
  if (!lines.empty()) dialog.setCurrent(lines.front());
  // A buffer shorter than the table fills only its own lines; on acceptance texts is resized, so
  // afterwards it has one entry per row.
  for (std::size_t r = 0; r < lines.size() && r < texts.size(); ++r) lines[r]->setText(texts[r]);
  const int result = app.execDialog(dialog);
  if (result != tui::cmd::kCancel) {
    texts.resize(lines.size());
    for (std::size_t r = 0; r < lines.size(); ++r) texts[r] = lines[r]->text();
  }
  return result;
}

int runOptionDialog(tui::Application& app, const OptionDialogTable& table, std::uint16_t& word) {
  tui::Dialog dialog(table.bounds, table.title);
  std::vector<std::string> texts;
  for (const OptionItem& item : table.items) texts.push_back(item.text);
  auto* boxes = dialog.insert(std::make_unique<tui::CheckBoxes>(table.boxes, std::move(texts)));
  dialog.insert(std::make_unique<tui::Button>(table.accept, "~A~ccept", tui::cmd::kOk, true));
  auto* discard =
      dialog.insert(std::make_unique<tui::Button>(table.discard, "Discard", tui::cmd::kCancel, false));
  dialog.setCurrent(discard);
  boxes->setValue(word);
  const int result = app.execDialog(dialog);
  if (result != tui::cmd::kCancel) word = boxes->value();
  return result;
}

std::vector<std::string> areaItems(const AreaFiles& where, std::span<const std::uint8_t> map) {
  std::vector<std::string> items;
  auto file = where.files.open(where.filesRaPath, {platform::Access::kRead, platform::Share::kDenyNone})
                  .orThrow("korvacfg/dialogs:area-list-open");
  const std::uint64_t size = file->size().orThrow("korvacfg/dialogs:area-list-size");
  constexpr std::size_t kRecord = radata::FileAreaRecord::kSize;
  // The division drops an incomplete record at the end: a file of two and a half records counts as
  // two.
  const std::size_t count = static_cast<std::size_t>(size / kRecord);
  std::vector<std::uint8_t> bytes(count * kRecord);
  file->readExact(bytes, "korvacfg/dialogs:area-list-read");
  (void)file->close();
  items.reserve(count);
  // The condition itself decodes record i and ends the loop when nothing comes back. At i equal to
  // count the span is empty, which is still a valid offset for subspan.
  for (std::size_t i = 0; const auto record = radata::FileAreaRecord::decode(
                              std::span<const std::uint8_t>(bytes).subspan(i * kRecord));
       ++i) {
    const std::string name = record->areaName.text();
    if (name.empty()) continue;
    // The number comes from the position in the file, which also counts the unnamed areas: if
    // record 3 has no name, the list goes from 2 to 4.
    const auto n = static_cast<std::uint32_t>(i + 1);
    std::string text = std::to_string(n) + ". " + name.substr(0, kNameWidth);
    // Area 12 is padded to 2 + 2 + 40 = 44 characters, so the marks line up among numbers of equal
    // length.
    text.resize(std::to_string(n).size() + 2 + kNameWidth, ' ');
    if (isAreaIncluded(map, n, where.areaCount)) {
      text += ' ';
      text += static_cast<char>(kIncludedMark);
    }
    items.push_back(std::move(text));
  }
  return items;
}

// where is kept by reference, so it must outlive the dialog; the map is the dialog's own copy,
// changed here and fetched through map() afterwards.
AreaSelectionDialog::AreaSelectionDialog(const AreaFiles& where, const std::string& taskName,
                                         std::vector<std::uint8_t> map)
    : Dialog({10, 1, 70, 22}, taskName + " Area Selection"), where_(where), map_(std::move(map)) {
  auto* bar = insert(std::make_unique<tui::ScrollBar>(tui::Rect{59, 1, 60, 20}));
  list_ = insert(std::make_unique<tui::ListBox>(tui::Rect{1, 1, 59, 17}, bar));
  list_->setItems(areaItems(where_, map_));
  setCurrent(list_);
}

void AreaSelectionDialog::toggleFocused() {
  const auto& items = list_->items();
  const int index = list_->focusedItem();
  if (index < 0 || index >= static_cast<int>(items.size())) return;
  const std::string& text = items[static_cast<std::size_t>(index)];
  std::uint32_t n = 0;
  // The area number is read back from the text before the dot, "17. Name" giving 17; the list
  // index would not do, since unnamed areas are missing from the list.
  const auto dot = text.find('.');
  (void)std::from_chars(text.data(), text.data() + (dot == std::string::npos ? text.size() : dot), n);
  toggleArea(map_, n, where_.areaCount);
  // The list is built again from FILES.RA so that the mark shows the new
  // state; the focus walks on to the next item.
  list_->setItems(areaItems(where_, map_));
  list_->focusItem(index + 1);
}

void AreaSelectionDialog::handleEvent(tui::Event& event) {
  if (event.type == tui::Event::Type::kKey && event.key == tui::key::kEnter) {
    event.clear();  // nothing to accept: the dialog ends with Esc or its close box
    return;
  }
  Dialog::handleEvent(event);
  if (event.type == tui::Event::Type::kCommand && event.command == tui::cmd::kListItemChosen) {
    toggleFocused();
    event.clear();
  }
}

void runAreaSelection(tui::Application& app, const AreaFiles& where, const std::string& taskName,
                      std::size_t k) {
  std::vector<std::uint8_t> map = readAreaMap(where.files, where.workingCopy, k, where.mapBytes);
  AreaSelectionDialog dialog(where, upperCase(taskName), std::move(map));
  app.execDialog(dialog);
  // The map goes to the working copy, not to the configuration: runEditor removes that copy on an
  // exit without saving, and the changes with it.
  writeAreaMap(where.files, where.workingCopy, k, dialog.map());
}

}  // namespace korva::editor
