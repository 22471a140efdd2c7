// Command numbers of the editor's menu items.
#pragma once

#include "tui/event.h"

namespace korva::editor::command {
inline constexpr int kAbout = tui::cmd::kFirstUser;
inline constexpr int kProduct = kAbout + 1;
inline constexpr int kDosShell = kAbout + 2;
inline constexpr int kSave = kAbout + 3;
inline constexpr int kExit = kAbout + 4;
inline constexpr int kOptionDialog = 120;    // + OptionDialog
inline constexpr int kInputDialog = 130;     // + InputDialog
inline constexpr int kNewfileDialog = 140;   // + listing 0..4
inline constexpr int kLogfileDialog = 150;   // + slot 0..4
inline constexpr int kArchiverDialog = 160;  // + ArchiverColumn
inline constexpr int kAreaSelection = 200;   // + area map index k
}  // namespace korva::editor::command
