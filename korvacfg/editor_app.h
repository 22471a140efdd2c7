// The editor's application: the menu bar with every menu and hint, the
// status line, the commands behind the items (dialogs, About and Product
// boxes, the DOS shell), saving and quitting.
#pragma once

#include <string>
#include <vector>

#include "korvacfg/dialogs.h"
#include "korvacfg/edit_buffers.h"
#include "korvacfg/start_up.h"
#include "platform/platform.h"
#include "tui/application.h"

namespace korva::editor {

// The application palette: 63 attributes in the layer's palette order.
[[nodiscard]] std::string editorPalette();

// How a run of the application ended.
enum class EditorExit { kSaved, kQuit };

class EditorApp : public tui::Application {
 public:
  EditorApp(tui::Backend& backend, platform::Platform& host, EditorFiles& files);

  // Runs until the user saves or quits; a quit erases the working copy, and
  // so does an I/O error, which is then passed on.
  EditorExit runEditor();

  void onCommand(int command) override;
  [[nodiscard]] EditBuffers& buffers() { return buffers_; }

  // Copies the buffers into the record and replaces the configuration file
  // by the working copy.  Throws platform::DosError when that fails (the old
  // file is then still in place).
  void save();

 private:
  void showAbout();
  void showProduct();
  void dosShell();
  void trySave();

  platform::Platform& host_;
  EditorFiles& files_;
  EditBuffers buffers_;
  DirectoryProbe probe_;
  AreaFiles areaFiles_;
  bool saved_ = false;
};

[[nodiscard]] std::vector<tui::MenuItem> editorMenus(const std::string& configName);

}  // namespace korva::editor
