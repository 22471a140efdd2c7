// Every field of the configuration file in one table: its name, where its
// bytes lie, what kind of value they hold, how many bytes it takes and the
// label the editor shows for it.  The editor's dialogs take their labels and
// fields from here, and the text form of the configuration (export, import,
// get, set) walks the same table, so the two never disagree about a field.
//
// Names follow the record's field names; indexed fields count from 1 as the
// board's settings do (logfiles[1].path is the first log file), archiver
// entries are named by their archive type (archivers[ZIP].compressProgram)
// and area maps by their map index from 0 (areaMaps[19] is ABC's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/configuration.h"

namespace korva::editor {

enum class FieldKind {
  kText,      // a counted string: length byte and the capacity behind it
  kWord,      // 16-bit unsigned, little-endian
  kYesNo,     // one byte, the letter Y for yes
  kFlag,      // one byte, 1 for yes
  kReserved,  // bytes nobody reads, carried unchanged
  kAreaMap,   // one of the 26 area maps behind the record
  kMapSize,   // the header's areaMapBytes
};

struct ConfigField {
  std::string name;
  // Record offset (the file offset less the 4-byte header); the map index
  // for an area map; 0 for the header word.
  std::size_t offset = 0;
  FieldKind kind = FieldKind::kReserved;
  // Bytes in the record; a text of capacity N takes N + 1.  Area maps have
  // the size the header gives and 0 here.
  std::size_t size = 0;
  // The editor's label, hotkey marks included; what the field means when no
  // dialog edits it.
  std::string label;
  // The dialog or menu that edits it; empty when none does.
  std::string place;

  [[nodiscard]] std::size_t capacity() const { return kind == FieldKind::kText ? size - 1 : size; }
};

// The whole table: the header word, the record's fields in offset order
// (together they cover every byte of the record once), then the area maps.
[[nodiscard]] std::span<const ConfigField> configFields();
// The field of that name, letter case ignored; null when there is none.
[[nodiscard]] const ConfigField* findConfigField(std::string_view name);
// The field of that name; one that is not in the table is a fault of the
// program (std::logic_error).
[[nodiscard]] const ConfigField& configField(std::string_view name);

// The label as a sentence: without the hotkey marks and without the mark
// of a sub-item.
[[nodiscard]] std::string plainLabel(std::string_view label);

// Reading and writing one record field through the table.  Texts are
// assigned as the record's strings are: cut to the capacity, the bytes
// behind the new length kept.
[[nodiscard]] std::string fieldText(const ConfigurationRecord& record, const ConfigField& field);
void setFieldText(ConfigurationRecord& record, const ConfigField& field, std::string_view text);
[[nodiscard]] std::uint16_t fieldWord(const ConfigurationRecord& record, const ConfigField& field);
void setFieldWord(ConfigurationRecord& record, const ConfigField& field, std::uint16_t value);
[[nodiscard]] std::uint8_t fieldByte(const ConfigurationRecord& record, const ConfigField& field);
void setFieldByte(ConfigurationRecord& record, const ConfigField& field, std::uint8_t value);

}  // namespace korva::editor
