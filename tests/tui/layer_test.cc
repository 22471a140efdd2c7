// The text-UI layer on its own: palettes up the owner chain, the group's
// focus and bottom-up validity, the input line's editing and scrolling, the
// list box and its scroll bar, check boxes, message boxes and menus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/application.h"
#include "tui/check_boxes.h"
#include "tui/controls.h"
#include "tui/headless_backend.h"
#include "tui/input_line.h"
#include "tui/list_box.h"

namespace korva::tui {
namespace {

// A palette whose entry i holds the attribute i + 0x40, so that a mapping
// shows which application entry a colour came from.
std::string numberedPalette() {
  std::string p;
  for (int i = 1; i <= 63; ++i) p.push_back(static_cast<char>(0x40 + i));
  return p;
}

struct Harness {
  HeadlessBackend backend;
  Application app{
      backend,
      numberedPalette(),
      {{"~F~ile",
        0,
        "File things",
        {{"~O~pen", 200, "Open a file", {}}, {"~S~ub", 0, "More", {{"~D~eep", 201, "Deep item", {}}}}}},
       {"~E~dit", 0, "Edit things", {{"~C~ut", 202, "Cut it", {}}}}},
      {{"", key::alt('X'), cmd::kQuit}}};
};

// A check that refuses and records that it was asked.
class RecordingCheck : public Validator {
 public:
  RecordingCheck(std::vector<int>& log, int id, bool passes) : log_(log), id_(id), passes_(passes) {}
  bool check(std::string& text) override {
    log_.push_back(id_);
    text += "!";
    return passes_;
  }
  std::string message() const override { return "refused " + std::to_string(id_); }

 private:
  std::vector<int>& log_;
  int id_;
  bool passes_;
};

TEST(Palette, ColoursAreMappedUpTheOwnerChain) {
  Harness h;
  Dialog dialog({0, 0, 30, 10}, "T");
  auto* label = dialog.insert(std::make_unique<Label>(Rect{1, 1, 10, 2}, "~L~abel", nullptr));
  h.app.desktop().insertBorrowed(dialog);
  // Label colour 7 -> dialog entry 7 -> application entry 38.
  EXPECT_EQ(label->colour(7), 0x40 + 38);
  EXPECT_EQ(dialog.colour(1), 0x40 + 32);
  EXPECT_EQ(h.app.desktop().colour(1), 0x40 + 1);
  EXPECT_EQ(h.app.menuBar().colour(3), 0x40 + 4);
  // An index beyond a palette shows as the error colour.
  EXPECT_EQ(label->colour(33), 0xCF);
  EXPECT_EQ(label->colour(0), 0xCF);
  h.app.desktop().remove(dialog);
}

TEST(Group, TabCyclesTheSelectableChildrenAndValidAsksFromTheBottomUp) {
  Harness h;
  std::vector<int> asked;
  Dialog dialog({0, 0, 40, 12}, "T");
  auto* a = dialog.insert(
      std::make_unique<InputLine>(Rect{1, 1, 20, 2}, 10, std::make_unique<RecordingCheck>(asked, 1, false)));
  dialog.insert(std::make_unique<StaticText>(Rect{1, 2, 20, 3}, "not selectable"));
  auto* b = dialog.insert(
      std::make_unique<InputLine>(Rect{1, 3, 20, 4}, 10, std::make_unique<RecordingCheck>(asked, 2, false)));
  auto* c = dialog.insert(
      std::make_unique<InputLine>(Rect{1, 5, 20, 6}, 10, std::make_unique<RecordingCheck>(asked, 3, true)));
  dialog.insert(std::make_unique<Button>(Rect{1, 8, 11, 10}, "~O~K", cmd::kOk, true));
  std::vector<View*> order;
  h.backend.key(key::kTab).check([&](const Screen&) { order.push_back(dialog.current()); });
  h.backend.key(key::kTab).check([&](const Screen&) { order.push_back(dialog.current()); });
  h.backend.key(key::kTab).check([&](const Screen&) { order.push_back(dialog.current()); });
  h.backend.key(key::kTab).check([&](const Screen&) { order.push_back(dialog.current()); });
  h.backend.key(key::kShiftTab).check([&](const Screen&) { order.push_back(dialog.current()); });
  // Enter: c passes, b refuses (gets the focus, bell, box), a is not asked.
  h.backend.key(key::kEnter).check([&](const Screen& s) {
    EXPECT_EQ(asked, (std::vector<int>{3, 2}));
    EXPECT_NE(s.line(10).find("refused 2"), std::string::npos);
  });
  h.backend.key(key::kEnter).key(key::kEscape);
  EXPECT_EQ(h.app.execDialog(dialog), cmd::kCancel);
  EXPECT_EQ(order[0], b);
  EXPECT_EQ(order[1], c);
  EXPECT_NE(order[2], a);  // the button
  EXPECT_EQ(order[3], a);
  EXPECT_NE(order[4], a);
  EXPECT_EQ(dialog.current(), b);
  EXPECT_EQ(c->text(), "!");
  EXPECT_EQ(b->text(), "!");
  EXPECT_EQ(a->text(), "");
  EXPECT_EQ(h.backend.bells(), 1);
}

TEST(InputLine, TypingScrollsAndShowsArrows) {
  Harness h;
  Dialog dialog({0, 0, 40, 8}, "T");
  auto* line = dialog.insert(std::make_unique<InputLine>(Rect{2, 2, 12, 3}, 15));
  dialog.setCurrent(line);
  h.backend.type("abcdefghijklmnopq");  // two more than the capacity
  h.backend.check([&](const Screen& s) {
    EXPECT_EQ(line->text(), "abcdefghijklmno");
    // Ten columns: an arrow each side, eight characters between.
    EXPECT_EQ(s.at(2, 3).ch, 0x11);
    EXPECT_EQ(s.text(3, 3, 8), "hijklmno");
    EXPECT_EQ(s.at(2, 3).attr, 0x40 + 52);  // arrows: dialog 21
    EXPECT_EQ(s.at(3, 3).attr, 0x40 + 50);  // text: dialog 19
    EXPECT_EQ(s.cursor, (Point{11, 3}));
  });
  h.backend.key(key::kHome).check([&](const Screen& s) {
    EXPECT_EQ(s.text(3, 3, 8), "abcdefgh");
    EXPECT_EQ(s.at(11, 3).ch, 0x10);
    EXPECT_EQ(s.at(2, 3).ch, ' ');
    EXPECT_EQ(s.cursor, (Point{3, 3}));
  });
  h.backend.key(key::kEscape);
  h.app.execDialog(dialog);
}

TEST(InputLine, SelectionOverwriteAndDeletion) {
  Harness h;
  Dialog dialog({0, 0, 40, 8}, "T");
  auto* line = dialog.insert(std::make_unique<InputLine>(Rect{2, 2, 30, 3}, 10));
  dialog.setCurrent(line);
  line->setText("hello");
  struct Step {
    std::vector<int> keys;
    const char* text;
  };
  const std::vector<Step> steps = {
      {{'x'}, "x"},  // the whole text is selected at first: typed over
      {{'y', 'z'}, "xyz"},
      {{key::kHome, key::kDelete}, "yz"},
      {{key::kInsert, 'a', 'b', 'c'}, "abc"},  // overwrite, then it appends at the end
      {{key::kInsert, key::kHome, 'q'}, "qabc"},
      {{key::kShiftRight, key::kShiftRight, 'w'}, "qwc"},
      {{key::kEnd, key::kBackspace, key::kBackspace}, "q"},
      {{key::kShiftHome, key::kBackspace}, ""},
  };
  for (const Step& step : steps) {
    for (int k : step.keys) h.backend.key(k);
    h.backend.check([&, text = step.text](const Screen&) { EXPECT_EQ(line->text(), text); });
  }
  h.backend.key(key::kEscape);
  h.app.execDialog(dialog);
  EXPECT_TRUE(line->insertMode());
}

TEST(ListBox, KeysMoveTheFocusAndTheScrollBarFollows) {
  Harness h;
  Dialog dialog({0, 0, 30, 12}, "L");
  auto* bar = dialog.insert(std::make_unique<ScrollBar>(Rect{29, 1, 30, 11}));
  auto* list = dialog.insert(std::make_unique<ListBox>(Rect{1, 1, 29, 6}, bar));
  std::vector<std::string> items;
  for (int i = 0; i < 30; ++i) items.push_back("item " + std::to_string(i));
  list->setItems(items);
  dialog.setCurrent(list);
  h.backend.key(key::kDown).key(key::kDown).key(key::kPageDown).check([&](const Screen& s) {
    EXPECT_EQ(list->focusedItem(), 7);
    EXPECT_EQ(list->topItem(), 3);
    EXPECT_EQ(s.text(2, 6, 6), "item 7");
    EXPECT_EQ(s.at(2, 6).attr, 0x40 + 58);  // focused: dialog 27
    EXPECT_EQ(s.at(2, 5).attr, 0x40 + 57);
    EXPECT_EQ(bar->value(), 7);
    EXPECT_EQ(bar->maximum(), 29);
  });
  h.backend.key(key::kEnd).check([&](const Screen& s) {
    EXPECT_EQ(list->focusedItem(), 29);
    EXPECT_EQ(s.at(29, 10).ch, 0xFE);  // the thumb at the bottom of the track
    EXPECT_EQ(s.at(29, 11).ch, 0x1F);
  });
  // The bar's up arrow moves the focus one item up.
  h.backend.click({29, 2}).check([&](const Screen&) { EXPECT_EQ(list->focusedItem(), 28); });
  h.backend.key(key::kEscape);
  EXPECT_EQ(h.app.execDialog(dialog), cmd::kCancel);
  // Space turns into the chosen-item command for the owner.
  Event e = Event::keyPress(' ');
  list->setFocused(true);
  list->handleEvent(e);
  EXPECT_EQ(e.type, Event::Type::kCommand);
  EXPECT_EQ(e.command, cmd::kListItemChosen);
}

TEST(CheckBoxes, HotkeysArrowsAndTheWord) {
  Harness h;
  Dialog dialog({0, 0, 40, 10}, "C");
  auto* boxes = dialog.insert(
      std::make_unique<CheckBoxes>(Rect{2, 2, 30, 5}, std::vector<std::string>{"~O~ne", "~T~wo", "Th~r~ee"}));
  auto* ok = dialog.insert(std::make_unique<Button>(Rect{2, 6, 12, 8}, "~A~ccept", cmd::kOk, true));
  dialog.setCurrent(ok);
  boxes->setValue(0b100);
  // From the button: r (a plain hotkey once the focused button lets it pass),
  // then in the boxes Down, Space and Alt-O.
  h.backend.type("r").key(key::kUp).key(' ').key(key::alt('O'));
  h.backend.check([&](const Screen& s) {
    EXPECT_EQ(s.text(2, 3, 4), " [X]");
    EXPECT_EQ(s.text(2, 4, 4), " [X]");
    EXPECT_EQ(s.text(2, 5, 4), " [ ]");
    EXPECT_EQ(boxes->selectedItem(), 0);
  });
  h.backend.key(key::alt('A'));
  EXPECT_EQ(h.app.execDialog(dialog), cmd::kOk);
  EXPECT_EQ(boxes->value(), 0b011);
}

TEST(Menus, KeysWalkTheBoxesAndChooseACommand) {
  struct Recorder : Application {
    using Application::Application;
    void onCommand(int c) override { commands.push_back(c); }
    std::vector<int> commands;
  };
  HeadlessBackend backend;
  Recorder app(
      backend, numberedPalette(),
      {{"~F~ile",
        0,
        "File things",
        {{"~O~pen", 200, "Open a file", {}}, {"~S~ub", 0, "More", {{"~D~eep", 201, "Deep item", {}}}}}},
       {"~E~dit", 0, "Edit things", {{"~C~ut", 202, "Cut it", {}}}}},
      {{"", key::alt('X'), cmd::kQuit}});
  std::vector<std::string> hints;
  auto hint = [&](const Screen& s) {
    const auto line = s.line(24);
    const auto bar = line.find('\xB3');
    hints.push_back(bar == std::string::npos ? "" : line.substr(bar + 2, 11));
  };
  backend.key(key::kF10).check(hint).key(key::kEnter).check(hint).key(key::kEnter);  // File, Open
  backend.key(key::alt('F'))
      .key(key::kDown)
      .check(hint)
      .key(key::kRight)
      .check(hint)
      .key(key::kEnter);                                              // Deep
  backend.key(key::alt('F')).key(key::kRight).check(hint).type("c");  // Edit, Cut
  backend.key(key::alt('E')).key(key::kEscape).check(hint);           // nothing
  backend.key(key::alt('X'));
  EXPECT_EQ(app.run(), cmd::kQuit);
  EXPECT_EQ(app.commands, (std::vector<int>{200, 201, 202}));
  EXPECT_EQ(hints, (std::vector<std::string>{"File things", "Open a file", "More       ", "Deep item  ",
                                             "Cut it     ", ""}));
}

TEST(Headless, AnExhaustedScriptThrows) {
  Harness h;
  EXPECT_THROW(h.app.run(), ScriptExhausted);
}

}  // namespace
}  // namespace korva::tui

namespace korva::tui {
namespace {

TEST(Modal, AnExceptionInsideADialogTakesItOutOfTheTree) {
  HeadlessBackend backend;
  Application app(backend, numberedPalette(), {{"~F~ile", 0, "", {{"~O~pen", 200, "", {}}}}}, {});
  {
    Dialog dialog({0, 0, 20, 6}, "Gone");
    backend.type("x");  // then the script runs out inside the dialog
    EXPECT_THROW(app.execDialog(dialog), ScriptExhausted);
  }
  EXPECT_TRUE(app.desktop().children().empty());
  Dialog next({5, 5, 25, 11}, "Next");
  next.insert(std::make_unique<Button>(Rect{2, 2, 12, 4}, "O~K~", cmd::kOk, true));
  backend.check([](const Screen& s) { EXPECT_EQ(s.at(5, 6).ch, 0xC9); }).key(key::kEnter);
  EXPECT_EQ(app.execDialog(next), cmd::kOk);
}

}  // namespace
}  // namespace korva::tui

namespace korva::tui {
namespace {

TEST(InputLine, TheCursorIsABlockWhileTypingOverwrites) {
  HeadlessBackend backend;
  Application app(backend, numberedPalette(), {{"~F~ile", 0, "", {{"~O~pen", 200, "", {}}}}}, {});
  Dialog dialog({0, 0, 30, 6}, "I");
  auto* line = dialog.insert(std::make_unique<InputLine>(Rect{2, 2, 20, 3}, 10));
  dialog.setCurrent(line);
  backend.check([](const Screen& s) { EXPECT_FALSE(s.blockCursor); });
  backend.key(key::kInsert).check([](const Screen& s) { EXPECT_TRUE(s.blockCursor); });
  backend.key(key::kEscape);
  app.execDialog(dialog);
}

}  // namespace
}  // namespace korva::tui
