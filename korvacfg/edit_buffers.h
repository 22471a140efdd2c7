// The edit buffers: one per dialog, filled from the record once after
// loading and copied back into it only when the user saves.  Input dialogs
// keep one text per input line (numbers as decimal text), option dialogs one
// 16-bit word whose bit j is check box j.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/configuration.h"
#include "korvacfg/dialog_tables.h"

namespace korva::editor {

using TextBuffer = std::vector<std::string>;

struct EditBuffers {
  std::array<std::uint16_t, kOptionDialogCount> options{};
  std::array<TextBuffer, kInputDialogCount> inputs;
  std::array<TextBuffer, kListingCount> newfiles;
  std::array<TextBuffer, kLogfileCount> logfiles;
  std::array<TextBuffer, 4> archivers;

  [[nodiscard]] std::uint16_t& option(OptionDialog d) { return options[static_cast<std::size_t>(d)]; }
  [[nodiscard]] TextBuffer& input(InputDialog d) { return inputs[static_cast<std::size_t>(d)]; }
  [[nodiscard]] TextBuffer& archiver(ArchiverColumn c) { return archivers[static_cast<std::size_t>(c)]; }
};

// The texts of an input dialog's lines, each cut to its line's capacity.
[[nodiscard]] TextBuffer loadTexts(const InputDialogTable& table, const ConfigurationRecord& record);
void storeTexts(const InputDialogTable& table, const TextBuffer& texts, ConfigurationRecord& record);
[[nodiscard]] std::uint16_t loadWord(const OptionDialogTable& table, const ConfigurationRecord& record);
void storeWord(const OptionDialogTable& table, std::uint16_t word, ConfigurationRecord& record);

[[nodiscard]] EditBuffers fillEditBuffers(const ConfigurationRecord& record);
// Copies every buffer back, stores "SQZ.EXE" for an empty SQZ compression
// program, and settles the fifteen listing and log file paths and the task
// flags derived from them.
void storeEditBuffers(const EditBuffers& buffers, ConfigurationRecord& record);

}  // namespace korva::editor
