// The configuration as text: one "name = value" line per field of the table
// of fields, each under a comment with the editor's label for it.  The text
// names every byte of the header, the record and the area maps, so a file
// written from its own text is the same file byte for byte.
//
// Values:
//   texts        as they are; in double quotes when they begin or end with
//                a blank, hold a "#" or begin with a quote or with "bytes:"
//                (the quotes are the first and last character of the value,
//                what lies between them is taken as it is).  A text whose
//                length byte exceeds its capacity, or that holds a control
//                character, is written "bytes:" and the field's bytes in hex.
//   NAME.tail    the bytes behind a text's end, in hex, when they are not
//                all zero.  A text given without its tail gets zero bytes
//                behind it.
//   words        decimal, 0 to 65535
//   Y/N bytes    Y or N; a byte holding neither letter as its number
//   task flags   yes or no; a byte holding neither 0 nor 1 as its number
//   area maps    the areas included, "1-20,25", or "none"
//   reserved     hex bytes, the rest of the field zero; written only when
//                not all zero
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "korvacfg/config_fields.h"

namespace korva::editor {

// A whole configuration file: header, record, area maps and whatever a
// file holds behind them.
using ConfigurationImage = std::vector<std::uint8_t>;

// What is wrong with a file read from disk, or nothing: too short for a
// record, another revision, or maps cut short.
[[nodiscard]] std::optional<std::string> imageProblem(const ConfigurationImage& image);
// A new configuration: header {1, 1}, the defaults, 26 maps of 0xFF.
[[nodiscard]] ConfigurationImage newConfigurationImage();
[[nodiscard]] std::uint16_t imageAreaMapBytes(const ConfigurationImage& image);
// Resizes the maps as the editor does when FILES.RA changed: each map cut
// or grown to the new size, new bytes 0xFF; the header follows.  The image
// ends behind the last map afterwards.  Equal sizes change nothing.
void resizeAreaMaps(ConfigurationImage& image, std::uint16_t newAreaMapBytes);

// One setting to make: the name as given, the value as it stood (blanks
// around it removed), and where it came from ("line 12", "argument 2") for
// the messages.
struct Assignment {
  std::string name;
  std::string value;
  std::string where;
};

// A setting's target: a field of the table, or the bytes behind a text.
struct FieldRef {
  const ConfigField* field = nullptr;
  bool tail = false;
  [[nodiscard]] std::string name() const;
};
// The field a name refers to, letter case ignored; nothing when none.
[[nodiscard]] std::optional<FieldRef> findFieldRef(std::string_view name);

// The value of a field in the text's form.  For a tail, the hex of the bytes
// behind the text (empty when they are all zero).
[[nodiscard]] std::string formatValue(const ConfigurationImage& image, const FieldRef& ref);

// The whole text of a configuration; `configName` goes into its heading.
[[nodiscard]] std::string exportText(const ConfigurationImage& image, std::string_view configName);

// The assignments of a text, or the message about its first malformed line.
struct ParsedText {
  std::vector<Assignment> assignments;
  std::string problem;  // empty when the text is well formed
};
[[nodiscard]] ParsedText parseText(std::string_view text);
// "name=value" from a command line; nothing when there is no "=".
[[nodiscard]] std::optional<Assignment> parseAssignment(std::string_view argument, std::string where);

// Makes every assignment on `image`, or none: the first refusal (a name
// that is no field, one named twice, a value of the wrong kind or out of
// range, a text longer than its field, an area beyond the maps) is
// returned and `image` is left as it was.
[[nodiscard]] std::optional<std::string> applyAssignments(ConfigurationImage& image,
                                                          std::span<const Assignment> assignments);

}  // namespace korva::editor
