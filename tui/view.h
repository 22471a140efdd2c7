// Views in an owner tree.  Every view draws itself into a canvas, handles
// the events its owner passes on, answers whether it may let the modal view
// end (valid), and finds its colours through palettes: a view's palette maps
// its colour index to an index of its owner's palette, up to the
// application, whose palette holds the attributes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "tui/event.h"
#include "tui/geometry.h"
#include "tui/screen.h"

namespace korva::tui {

class Group;
class Application;

class View {
 public:
  explicit View(Rect bounds) : bounds_(bounds) {}
  virtual ~View() = default;
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // Bounds in the owner's coordinates.
  [[nodiscard]] const Rect& bounds() const { return bounds_; }
  void setBounds(Rect r) { bounds_ = r; }
  [[nodiscard]] Point size() const { return {bounds_.width(), bounds_.height()}; }
  [[nodiscard]] Group* owner() const { return owner_; }

  virtual void draw(Canvas& canvas) {}
  // Handles an event in this view's care; a handled event is cleared.
  virtual void handleEvent(Event& event) {}
  // Asked before a modal view ends with `command`.
  [[nodiscard]] virtual bool valid(int command) { return true; }
  // Indices into the owner's palette; empty passes indices on unchanged.
  [[nodiscard]] virtual std::string_view palette() const { return {}; }
  // The text cursor, in local coordinates, while the view has the focus.
  [[nodiscard]] virtual std::optional<Point> caret() const { return std::nullopt; }
  // Whether the text cursor shows as a block (typing overwrites) rather than
  // a line (typing inserts).
  [[nodiscard]] virtual bool blockCaret() const { return false; }
  // Called when the view gains or loses the focus.
  virtual void setFocused(bool focused) { focused_ = focused; }
  // Called when the view becomes the current one of its group (Tab, a
  // hotkey, a click), not when the whole group regains the focus.
  virtual void becameCurrent() {}

  // The attribute for colour index `index` (1-based) of this view.
  [[nodiscard]] std::uint8_t colour(std::uint8_t index) const;

  [[nodiscard]] bool focused() const { return focused_; }
  [[nodiscard]] bool selectable() const { return selectable_; }
  [[nodiscard]] bool hasShadow() const { return shadow_; }
  // Pre-process views see key events before the focused view of their
  // group, post-process views after it (hotkeys of buttons and labels).
  [[nodiscard]] bool preProcess() const { return preProcess_; }
  [[nodiscard]] bool postProcess() const { return postProcess_; }

  // Makes this view the focused one of its owner (and the owner of its own
  // owner, up to the modal view).
  void focus();
  // Screen position of a local point.
  [[nodiscard]] Point toGlobal(Point local) const;
  [[nodiscard]] Point toLocal(Point global) const { return global - toGlobal({0, 0}); }
  // The application at the root of the tree, or nullptr for a loose view.
  [[nodiscard]] Application* application();

  // Modal state: a modal view's loop runs until endModal sets a command.
  void endModal(int command) { endState_ = command; }
  [[nodiscard]] int endState() const { return endState_; }
  void resetEndState() { endState_ = 0; }

 protected:
  bool selectable_ = false;
  bool shadow_ = false;
  bool preProcess_ = false;
  bool postProcess_ = false;

 private:
  friend class Group;
  Rect bounds_;
  Group* owner_ = nullptr;
  bool focused_ = false;
  int endState_ = 0;
};

class Group : public View {
 public:
  enum class Phase { kFocused, kPreProcess, kPostProcess };

  explicit Group(Rect bounds) : View(bounds) {}

  // Adds a child at the end (drawn last, on top).  The first selectable
  // child becomes the focused one.
  template <class T>
  T* insert(std::unique_ptr<T> child) {
    T* raw = child.get();
    insertView(std::move(child));
    return raw;
  }
  // Adds a child the caller keeps owning (a modal dialog it reads after).
  void insertBorrowed(View& child);
  void remove(View& child);

  void draw(Canvas& canvas) override;
  void handleEvent(Event& event) override;
  // Asks the children from the last to the first; the first that refuses
  // gets the focus and the answer is no.
  [[nodiscard]] bool valid(int command) override;
  [[nodiscard]] std::optional<Point> caret() const override;
  [[nodiscard]] bool blockCaret() const override { return current_ != nullptr && current_->blockCaret(); }
  void setFocused(bool focused) override;

  void setCurrent(View* child);
  [[nodiscard]] View* current() const { return current_; }
  // Moves the focus to the next (or previous) selectable child.
  void focusNext(bool forward);
  [[nodiscard]] Phase phase() const { return phase_; }
  [[nodiscard]] const std::vector<View*>& children() const { return order_; }

 protected:
  void insertView(std::unique_ptr<View> child);
  // Hands a mouse press to the topmost child under it.
  void routeMouse(Event& event);

 private:
  void attach(View& child);
  std::vector<std::unique_ptr<View>> owned_;
  std::vector<View*> order_;
  View* current_ = nullptr;
  Phase phase_ = Phase::kFocused;
};

}  // namespace korva::tui
