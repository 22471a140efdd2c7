/*
 * Runs the text screen as a tree of views under one root, with nested event loops for dialogs and
 * menus. Each loop redraws, waits for a back-end event and passes it to its modal view until that
 * view has a non-zero end state. Commands left over by the views come back to the root, which
 * quits, opens a menu or calls the virtual hook. The loops share a stack of modal views and a stop
 * flag; once set, the flag stays set, so nested loops unwind one after another.
 */
#include "tui/application.h"

#include "tui/controls.h"
#include "tui/palette.h"

namespace korva::tui {

namespace {
constexpr std::uint8_t kDesktopShade = 0xB0;
}

// The background goes first, since the inserted views are drawn over it.
void Desktop::draw(Canvas& canvas) {
  canvas.fill({0, 0, size().x, size().y}, kDesktopShade, colour(1));
  Group::draw(canvas);
}

Application::Application(Backend& backend, std::string colours, std::vector<MenuItem> menus,
                         std::vector<StatusItem> statusItems)
    : Group(Rect{0, 0, backend.size().x, backend.size().y}),
      backend_(backend),
      colours_(std::move(colours)),
      screen_(backend.size().x, backend.size().y) {
  const int w = size().x;
  const int h = size().y;
  menuBar_ = insert(std::make_unique<MenuBar>(Rect{0, 0, w, 1}, std::move(menus)));
  desktop_ = insert(std::make_unique<Desktop>(Rect{0, 1, w, h - 1}));
  statusLine_ = insert(std::make_unique<StatusLine>(Rect{0, h - 1, w, h}, std::move(statusItems)));
  statusLine_->hint = [this] { return hint(); };
  setFocused(true);
}

// Called before every drawing, so a changed back-end size is picked up without an event of its
// own. On an 80 by 25 screen the menu bar gets row 0, the desktop rows 1 to 23 and the status line
// row 24.
void Application::layout() {
  const Point s = backend_.size();
  if (s == size()) return;
  setBounds({0, 0, s.x, s.y});
  screen_.resize(s.x, s.y);
  menuBar_->setBounds({0, 0, s.x, 1});
  desktop_->setBounds({0, 1, s.x, s.y - 1});
  statusLine_->setBounds({0, s.y - 1, s.x, s.y});
}

std::string Application::hint() const { return session_ != nullptr ? session_->hint() : std::string(); }

void Application::redraw() {
  layout();
  Canvas canvas(screen_, {0, 0}, {0, 0, screen_.width(), screen_.height()});
  draw(canvas);
  // The cursor starts out hidden at {-1, -1}. It is shown only for a modal view other than the
  // application itself, only while no menu is open, and only if that view reports a caret.
  screen_.cursor = {-1, -1};
  if (session_ == nullptr && !modal_.empty() && modal_.back() != this) {
    View* top = modal_.back();
    if (auto c = top->caret()) screen_.cursor = top->toGlobal(*c);
    screen_.blockCursor = top->blockCaret();
  }
  backend_.present(screen_);
}

// The view is borrowed, not owned, and must outlive the call. Its old end state is reset before
// the loop, otherwise a dialog run a second time would return at once.
int Application::execView(View& modal, Group& where) {
  where.insertBorrowed(modal);
  modal.focus();
  modal.resetEndState();
  modal_.push_back(&modal);
  // However the loop is left (an exception included), the modal view is
  // taken out of the tree before its owner may destroy it.
  struct Leave {
    Application& app;
    View& modal;
    Group& where;
    ~Leave() {
      app.modal_.pop_back();
      where.remove(modal);
    }
  } leave{*this, modal, where};
  while (modal.endState() == 0) {
    if (stopping_) {
      modal.endModal(cmd::kCancel);
      break;
    }
    redraw();
    Event event = backend_.nextEvent();
    if (event.type == Event::Type::kStop) {
      // The flag is acted on at the top of the loop, and the loops further out find it set when
      // control returns to them.
      stopping_ = true;
      continue;
    }
    if (event.type == Event::Type::kMouseDown) {
      // Only the left button is used; any other press, alone or with the
      // left one, is dropped here.
      if (event.buttons != static_cast<std::uint8_t>(MouseButton::kLeft)) continue;
      // The bounds are relative to the group that holds the view, while the mouse position is
      // global. With the desktop starting at row 1, a dialog at row 7 is tested from row 8.
      // Presses outside a dialog are dropped, but a menu session receives them all.
      const Rect global = modal.bounds().moved(where.toGlobal({0, 0}));
      if (&modal != this && &modal != session_ && !global.contains(event.where)) continue;
    }
    modal.handleEvent(event);
  }
  return modal.endState();
}

int Application::run() {
  resetEndState();
  modal_.push_back(this);
  while (endState() == 0) {
    if (stopping_) {
      endModal(cmd::kQuit);
      break;
    }
    redraw();
    Event event = backend_.nextEvent();
    if (event.type == Event::Type::kStop) {
      stopping_ = true;
      continue;
    }
    if (event.type == Event::Type::kMouseDown &&
        event.buttons != static_cast<std::uint8_t>(MouseButton::kLeft))
      continue;
    handleEvent(event);
  }
  modal_.pop_back();
  return endState();
}

// The views see the event first. Command and key are copied before the event is cleared, because
// the clearing marks it as handled and the menu number travels in the key; a negative number
// starts the menu without opening one.
void Application::handleEvent(Event& event) {
  Group::handleEvent(event);
  if (event.type != Event::Type::kCommand) return;
  const int command = event.command;
  const int menu = event.key;
  event.clear();
  switch (command) {
    case cmd::kQuit:
      endModal(cmd::kQuit);
      return;
    case cmd::kMenu:
      runMenu(menu, menu >= 0);
      return;
    default:
      onCommand(command);
  }
}

void Application::runMenu(int menu, bool open) {
  auto session = std::make_unique<MenuSession>(Rect{0, 0, size().x, size().y}, *menuBar_, menu, open);
  session_ = session.get();
  try {
    execView(*session, *this);
  } catch (...) {
    session_ = nullptr;
    menuBar_->highlighted = -1;
    throw;
  }
  const int chosen = session->chosen();
  // The session pointer is reset before the chosen command runs, so a dialog opened by that
  // command has its caret shown and no menu hint remains. The command then takes the same way
  // through the views as any other.
  session_ = nullptr;
  menuBar_->highlighted = -1;
  if (chosen != 0) {
    Event e = Event::commandEvent(chosen);
    handleEvent(e);
  }
}

int Application::execDialog(Dialog& dialog) { return execView(dialog, *desktop_); }

// On an 80 by 23 desktop the box stands at column 20, row 7. It lives on the stack, which works
// because the modal loop has taken it out of the tree again before returning.
void Application::messageBox(std::string_view text, std::string_view title) {
  constexpr int kWidth = 40;
  constexpr int kHeight = 9;
  const Point d = desktop_->size();
  const int left = (d.x - kWidth) / 2;
  const int top = (d.y - kHeight) / 2;
  Dialog box({left, top, left + kWidth, top + kHeight}, std::string(title));
  box.insert(std::make_unique<StaticText>(Rect{3, 2, kWidth - 2, kHeight - 3},
                                          std::string(1, kCentreMark) + std::string(text)));
  auto* ok = box.insert(std::make_unique<Button>(Rect{15, 6, 25, 8}, "O~K~", cmd::kOk, true));
  box.setCurrent(ok);
  execDialog(box);
}

void Application::suspend(std::string_view message) { backend_.suspend(message); }

void Application::resume() { backend_.resume(); }

}  // namespace korva::tui
