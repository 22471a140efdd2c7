// Colour palettes.  The application palette holds the 63 attributes in the
// classic order (desktop, menus, three window kinds, dialog controls); every
// other palette holds indices into its owner's palette.
#pragma once

#include <cstdint>
#include <string_view>

namespace korva::tui::palette {

// Indices of a dialog's own palette (1-based), as its controls use them.
namespace dialog {
inline constexpr std::uint8_t kFramePassive = 1;
inline constexpr std::uint8_t kFrameActive = 2;
inline constexpr std::uint8_t kFrameIcon = 3;
inline constexpr std::uint8_t kScrollPage = 4;
inline constexpr std::uint8_t kScrollControls = 5;
inline constexpr std::uint8_t kStaticText = 6;
inline constexpr std::uint8_t kLabelNormal = 7;
inline constexpr std::uint8_t kLabelSelected = 8;
inline constexpr std::uint8_t kLabelShortcut = 9;
inline constexpr std::uint8_t kButtonNormal = 10;
inline constexpr std::uint8_t kButtonDefault = 11;
inline constexpr std::uint8_t kButtonSelected = 12;
inline constexpr std::uint8_t kButtonDisabled = 13;
inline constexpr std::uint8_t kButtonShortcut = 14;
inline constexpr std::uint8_t kButtonShadow = 15;
inline constexpr std::uint8_t kClusterNormal = 16;
inline constexpr std::uint8_t kClusterSelected = 17;
inline constexpr std::uint8_t kClusterShortcut = 18;
inline constexpr std::uint8_t kInputNormal = 19;
inline constexpr std::uint8_t kInputSelected = 20;
inline constexpr std::uint8_t kInputArrows = 21;
inline constexpr std::uint8_t kListNormal = 26;
inline constexpr std::uint8_t kListFocused = 27;
inline constexpr std::uint8_t kListSelected = 28;
inline constexpr std::uint8_t kListDivider = 29;
}  // namespace dialog

// Indices of the menu bar, menu boxes and status line (1-based).
namespace menu {
inline constexpr std::uint8_t kNormal = 1;
inline constexpr std::uint8_t kDisabled = 2;
inline constexpr std::uint8_t kShortcut = 3;
inline constexpr std::uint8_t kSelected = 4;
inline constexpr std::uint8_t kSelectedDisabled = 5;
inline constexpr std::uint8_t kSelectedShortcut = 6;
}  // namespace menu

// A dialog maps its 32 indices onto application entries 32 to 63.
inline constexpr std::string_view kDialog =
    "\x20\x21\x22\x23\x24\x25\x26\x27\x28\x29\x2A\x2B\x2C\x2D\x2E\x2F"
    "\x30\x31\x32\x33\x34\x35\x36\x37\x38\x39\x3A\x3B\x3C\x3D\x3E\x3F";
// Menu bar, menu boxes and status line use application entries 2 to 7.
inline constexpr std::string_view kMenu = "\x02\x03\x04\x05\x06\x07";

}  // namespace korva::tui::palette
