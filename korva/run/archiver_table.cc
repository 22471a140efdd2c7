/*
 * Turns the configured archiver settings into a table with one entry per slot of kArchiverSlots,
 * and answers lookups by file extension. buildArchiverTable fills the entries in slot order, so
 * the order of the configuration's own list does not show in the table. find and isArchiveName put
 * the wanted extension in capitals and compare it with the capitals of the slots; isArchiveName
 * needs no built table.
 */
#include "korva/run/archiver_table.h"

#include <algorithm>

#include "common/configuration.h"
#include "platform/dos_path.h"

namespace korva::run {

std::string paddedParameters(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // Empty or all-blank text gives two blanks.
  return " " + std::string(text) + " ";
}

const ArchiverTableEntry* ArchiverTable::find(std::string_view extension) const {
  const std::string wanted = platform::dosUpper(extension);
  for (const ArchiverTableEntry& entry : entries_)
    if (entry.extension == wanted) return &entry;
  return nullptr;
}

const ArchiverTableEntry* ArchiverTable::findType(std::string_view typeName) const {
  // The setting carries no dot, so "zip" becomes ".zip" and find matches it with ".ZIP".
  return find("." + std::string(typeName));
}

ArchiverTable buildArchiverTable(ConfigurationRecord& configuration) {
  ArchiverTable table;
  for (std::size_t j = 0; j < ArchiverTable::kEntries; ++j) {
    const ArchiverSlot& slot = kArchiverSlots[j];
    // Table position and configuration position differ: j = 1 is ".ARJ", which takes archivers[5].
    const korva::ArchiverEntry& configured = configuration.archivers[slot.configurationEntry];
    ArchiverTableEntry& entry = table.entries()[j];
    entry.extension = std::string(slot.extension);
    entry.typeName = entry.extension.substr(1);
    entry.addProgram = configured.compressProgram.text();
    // The parameters are kept whole with both blanks: cut to the 40
    // characters of the configured field, the blank behind them would go and
    // the archive name would run into the last parameter.
    entry.addParameters = paddedParameters(configured.compressParameters.text());
    entry.extractProgram = configured.decompressProgram.text();
    entry.extractParameters = paddedParameters(configured.decompressParameters.text());
  }
  configuration.virusScannerParameters.assign(paddedParameters(configuration.virusScannerParameters.text()));
  return table;
}

bool isArchiveName(std::string_view extension) {
  const std::string wanted = platform::dosUpper(extension);
  return std::any_of(kArchiverSlots.begin(), kArchiverSlots.end(),
                     [&](const ArchiverSlot& slot) { return slot.extension == wanted; });
}

}  // namespace korva::run
