/*
 * Converts between the configuration record and the texts and words that the dialogs edit, using
 * the dialog tables for both directions. Filling and storing walk the same tables in the same
 * order, so each buffer entry meets the field it came from. Storing then settles the values that
 * depend on the copied fields, so that part has to stay last.
 */
#include "korvacfg/edit_buffers.h"

namespace korva::editor {

namespace {
// An index into record.archivers, which has its own order, not a row number of the archiver
// dialogs.
constexpr std::size_t kSqzEntry = 6;
}

TextBuffer loadTexts(const InputDialogTable& table, const ConfigurationRecord& record) {
  TextBuffer texts;
  for (const InputRow& row : table.rows) {
    std::string text = row.load(record);
    if (static_cast<int>(text.size()) > row.maxLength) text.resize(static_cast<std::size_t>(row.maxLength));
    texts.push_back(std::move(text));
  }
  return texts;
}

void storeTexts(const InputDialogTable& table, const TextBuffer& texts, ConfigurationRecord& record) {
  // Stops at the shorter of the two, so a row without a text leaves its field alone.
  for (std::size_t i = 0; i < table.rows.size() && i < texts.size(); ++i)
    table.rows[i].store(record, texts[i]);
}

std::uint16_t loadWord(const OptionDialogTable& table, const ConfigurationRecord& record) {
  std::uint16_t word = 0;
  for (std::size_t j = 0; j < table.items.size(); ++j) {
    const OptionItem& item = table.items[j];
    const std::uint8_t byte = fieldByte(record, *item.field);
    const bool set = item.field->kind == FieldKind::kFlag ? byte != 0 : isYes(byte);
    // Item j sets bit j: items 0 and 3 alone give 0x0009.
    if (set) word = static_cast<std::uint16_t>(word | (1U << j));
  }
  return word;
}

void storeWord(const OptionDialogTable& table, std::uint16_t word, ConfigurationRecord& record) {
  for (std::size_t j = 0; j < table.items.size(); ++j) {
    const OptionItem& item = table.items[j];
    const bool set = (word >> j) & 1U;
    // A flag is written as exactly 1 or 0, so a byte of 5 in the record counts as set on loading
    // and comes back as 1.
    setFieldByte(record, *item.field, item.field->kind == FieldKind::kFlag ? (set ? 1 : 0) : yesNo(set));
  }
}

EditBuffers fillEditBuffers(const ConfigurationRecord& record) {
  EditBuffers b;
  for (int d = 0; d < kOptionDialogCount; ++d)
    b.options[static_cast<std::size_t>(d)] =
        loadWord(optionDialogTable(static_cast<OptionDialog>(d)), record);
  for (int d = 0; d < kInputDialogCount; ++d)
    b.inputs[static_cast<std::size_t>(d)] = loadTexts(inputDialogTable(static_cast<InputDialog>(d)), record);
  for (int i = 0; i < static_cast<int>(kListingCount); ++i)
    b.newfiles[static_cast<std::size_t>(i)] = loadTexts(newfileDialogTable(i), record);
  for (int i = 0; i < static_cast<int>(kLogfileCount); ++i)
    b.logfiles[static_cast<std::size_t>(i)] = loadTexts(logfileDialogTable(i), record);
  for (int c = 0; c < 4; ++c)
    b.archivers[static_cast<std::size_t>(c)] =
        loadTexts(archiverDialogTable(static_cast<ArchiverColumn>(c)), record);
  return b;
}

void storeEditBuffers(const EditBuffers& b, ConfigurationRecord& record) {
  for (int d = 0; d < kOptionDialogCount; ++d)
    storeWord(optionDialogTable(static_cast<OptionDialog>(d)), b.options[static_cast<std::size_t>(d)],
              record);
  for (int d = 0; d < kInputDialogCount; ++d)
    storeTexts(inputDialogTable(static_cast<InputDialog>(d)), b.inputs[static_cast<std::size_t>(d)], record);
  for (int i = 0; i < static_cast<int>(kListingCount); ++i)
    storeTexts(newfileDialogTable(i), b.newfiles[static_cast<std::size_t>(i)], record);
  for (int i = 0; i < static_cast<int>(kLogfileCount); ++i)
    storeTexts(logfileDialogTable(i), b.logfiles[static_cast<std::size_t>(i)], record);
  for (int c = 0; c < 4; ++c)
    storeTexts(archiverDialogTable(static_cast<ArchiverColumn>(c)), b.archivers[static_cast<std::size_t>(c)],
               record);
  // The default can only be filled in once the archiver texts are stored, as the copy above would
  // otherwise overwrite it with the empty text.
  if (record.archivers[kSqzEntry].compressProgram.empty())
    record.archivers[kSqzEntry].compressProgram.assign("SQZ.EXE");
  recomputeDerivedFlags(record);
}

}  // namespace korva::editor
