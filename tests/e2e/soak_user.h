// The soak's user: keys, clicks and drags at random, as a hand makes them on
// the device's clock, all from one seed. It keeps to what a user does in a
// session that is meant to go on: never Alt-X nor a press on STOP; no sweep
// hold factor past 2 (at 1000 a measuring pass holds a point 9 s, hours for
// the pass); never more than a couple of keys waiting in the BIOS buffer, and
// no new pointer action before the program has read the last one (it reads
// a late press where the pointer is then). Now and then it types a short
// name into a text field (a file's, the graph's title), and closes every
// window but the main frame again; at the end it quits as closing the window
// does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/layout.h"
#include "base/script.h"
#include "e2e/soak_checks.h"
#include "pc/machine/machine.h"

namespace soak {

// What the user did, by kind.
struct Tally {
  int keys = 0, clicks = 0, drags = 0, resizes = 0, moves = 0, waits = 0, tidies = 0;
};

class RandomUser final : public pc::ServiceClient {
 public:
  RandomUser(pc::Machine& m, std::uint64_t seed, pc::Nanos end) : m_(m), rng_(seed), end_(end) {
    next_tidy_ = pick(20, 80);
    next_check_ = pick(5, 30);
  }

  void serve(pc::Nanos now) override {
    if (done_ || now < next_) return;
    if (steps_.empty()) plan(now);
    if (done_) return;
    // Keys wait while the buffer still holds some: the program is busy.
    const std::optional<base::Event>& next = steps_.front().event;
    if (next && std::holds_alternative<base::KeyStroke>(*next) && !keys_free()) {
      next_ = now + 50 * kMs;
      return;
    }
    const Step s = steps_.front();
    steps_.pop_front();
    if (s.event) deliver(*s.event);
    recent_.push_back(std::to_string(now / kMs) + " ms: " + s.line);
    if (recent_.size() > 40) recent_.pop_front();
    next_ = now + s.gap;
  }
  pc::Nanos next_event(pc::Nanos now) const override {
    return done_ ? pc::kNever : std::max(next_, now + 1);
  }

  // A screen check the user asked for since the last call.
  bool take_check_request() { return std::exchange(check_wanted_, false); }
  bool tidying() const { return tidying_; }
  // The soak saw only the main frame open: true when that was the last tidy.
  bool tidied() {
    tidying_ = false;
    ++tally_.tidies;
    return final_;
  }
  // No more input; the program is asked to close. `why` is empty for the
  // planned end.
  void quit(const std::string& why) {
    if (done_) return;
    done_ = true;
    why_ = why;
    std::istringstream in("quit\n");
    m_.set_script(std::make_unique<base::Script>(base::Script::parse(in)));
  }
  bool quit_asked() const { return done_; }
  const std::string& why() const { return why_; }
  const Tally& tally() const { return tally_; }
  int actions() const { return actions_; }
  // The latest input as script lines, with the device time of each.
  std::string recent() const {
    std::string s;
    for (const std::string& line : recent_) s += "  " + line + "\n";
    return s;
  }

 private:
  static constexpr pc::Nanos kMs = pc::kMillisecond;
  static constexpr int kMaxTidySteps = 400;
  static constexpr std::size_t kMaxWaitingKeys = 2;

  struct Step {
    std::optional<base::Event> event;
    pc::Nanos gap = 0;  // before the next step
    std::string line;   // the event as a script says it
  };

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int percent) { return pick(1, 100) <= percent; }
  pc::Nanos ms(int lo, int hi) { return pick(lo, hi) * kMs; }

  void push(std::optional<base::Event> e, pc::Nanos gap, std::string line = "") {
    steps_.push_back({std::move(e), gap, std::move(line)});
  }
  void push_pointer(int x, int y, pc::Nanos gap) {
    push(base::PointerMove{x, y}, gap, "mouse " + std::to_string(x) + " " + std::to_string(y));
  }
  void push_buttons(int mask, pc::Nanos gap) {
    static const char* const kNames[] = {"release", "press left", "press right", "",
                                         "press middle"};
    push(base::Buttons{mask}, gap, kNames[mask]);
  }

  void deliver(const base::Event& e) {
    if (std::holds_alternative<base::KeyStroke>(e))
      m_.keyboard().on_event(e);
    else
      m_.mouse().on_event(e);
  }

  // --- Input as a hand gives it -----------------------------------------------------

  bool keys_free(std::size_t waiting = kMaxWaitingKeys) const {
    return m_.keyboard().size() < waiting;
  }
  bool pointer_free() const { return !m_.mouse().changed(); }

  void key(const std::string& name) {
    base::KeyStroke k;
    if (!base::parse_key(name, k)) throw std::invalid_argument("no key " + name);
    push(base::Event(k), ms(40, 400), "key " + name);
    ++tally_.keys;
  }

  void click(int x, int y, int mask) {
    push_pointer(x, y, 40 * kMs);
    push_buttons(mask, ms(30, 120));
    push_buttons(0, ms(80, 300));
    ++tally_.clicks;
  }

  void drag(int x1, int y1, int x2, int y2) {
    push_pointer(x1, y1, 40 * kMs);
    push_buttons(1, ms(30, 80));
    const int legs = pick(1, 4);
    for (int i = 1; i <= legs; ++i)
      push_pointer(x1 + (x2 - x1) * i / legs, y1 + (y2 - y1) * i / legs, ms(20, 80));
    push_buttons(0, ms(80, 300));
  }

  // A press the program may take anywhere on the path to (x, y): never on
  // STOP, nor on a hold factor of the sweep time past 2, with a margin.
  static bool press_allowed(int x, int y) {
    using app::frame1;
    const int cx = x - frame1->x - 5, cy = y - frame1->y - 22;
    auto near = [cx, cy](int left, int top, int right, int bottom) {
      constexpr int kMargin = 4;
      return cx >= left - kMargin && cx <= right + kMargin && cy >= top - kMargin &&
             cy <= bottom + kMargin;
    };
    const Xv_opaque stop = app::button3;
    if (near(stop->x, stop->y, stop->x + stop->dx, stop->y + stop->dy)) return false;
    const Xv_opaque hold = app::setting4;
    int third = hold->x + 8 * static_cast<int>(std::strlen(hold->xv_label)) + 4;
    for (int i = 0; i < 2; ++i)
      third += 8 * static_cast<int>(std::strlen(hold->v.ssetting.item_setting[i])) + 5;
    return !near(third, hold->y, hold->x + hold->dx, hold->y + hold->dy);
  }

  static bool path_allowed(int x1, int y1, int x2, int y2, int legs = 8) {
    for (int i = 0; i <= legs; ++i)
      if (!press_allowed(x1 + (x2 - x1) * i / legs, y1 + (y2 - y1) * i / legs)) return false;
    return true;
  }

  static int clamp_x(int x) { return std::clamp(x, 0, pc::MouseDriver::kMaxX); }
  static int clamp_y(int y) { return std::clamp(y, 0, pc::MouseDriver::kMaxY); }

  // A point of `f`'s title bar where it shows, if any.
  std::optional<std::pair<int, int>> title_point(Xv_opaque f) {
    for (int i = 0; i < 12; ++i) {
      const int x = pick(f->x + 6, std::max(f->x + 6, f->x + f->dx - 6));
      const int y = pick(f->y + 6, f->y + 16);
      if (frame_on_top(x, y) == f && press_allowed(x, y)) return std::make_pair(x, y);
    }
    return std::nullopt;
  }

  Xv_opaque any_open_frame() {
    const std::vector<Xv_opaque> frames = stack_bottom_up();
    if (frames.empty()) return nullptr;
    return frames[pick(0, static_cast<int>(frames.size()) - 1)];
  }

  // --- Random actions -------------------------------------------------------------

  // Command keys as the program takes them, and keys for its text fields.
  std::string random_key() {
    static const struct {
      const char* name;
      int weight;
    } kKeys[] = {
        {"Enter", 4},  {"Esc", 8},       {"+", 3},     {"-", 3},     {"`", 1},     {"1", 1},
        {"2", 1},      {"3", 1},         {"4", 1},     {"5", 1},     {"6", 1},     {"Up", 4},
        {"Down", 4},   {"Left", 2},      {"Right", 2}, {"F1", 2},    {"F2", 3},    {"F3", 3},
        {"F4", 2},     {"F5", 2},        {"F6", 2},    {"F7", 1},    {"F8", 2},    {"F9", 4},
        {"F10", 2},    {"Alt-F", 1},     {"Alt-M", 2}, {"Alt-O", 1}, {"Alt-P", 1}, {"Alt-S", 1},
        {"a", 2},      {"b", 1},         {"l", 1},     {",", 1},     {".", 1},     {"Space", 1},
        {"Tab", 1},    {"Backspace", 2}, {"Home", 1},  {"End", 1},   {"Ins", 1},   {"Del", 1},
        {"Ctrl-R", 1},
    };
    int total = 0;
    for (const auto& k : kKeys) total += k.weight;
    int at = pick(1, total);
    for (const auto& k : kKeys) {
      if ((at -= k.weight) <= 0) return k.name;
    }
    return "Esc";
  }

  bool random_key_action() {
    if (!keys_free()) return false;
    key(random_key());
    return true;
  }

  // A press on one of the front frame's controls.
  bool control_click() {
    Xv_opaque f = toolkit::active_w;
    if (f == nullptr || !pointer_free()) return false;
    std::vector<Xv_opaque> controls;
    for (Xv_opaque o = f->next; o != nullptr; o = o->next)
      if (o->o_type != toolkit::menu) controls.push_back(o);
    if (controls.empty()) return false;
    Xv_opaque o = controls[pick(0, static_cast<int>(controls.size()) - 1)];
    const int x = f->x + 5 + o->x + pick(0, std::max(0, o->dx));
    const int y = f->y + 22 + o->y + pick(0, std::max(0, o->dy));
    if (x > f->x + f->dx - 5 || y > f->y + f->dy - 5 || !press_allowed(x, y)) return false;
    click(x, y, chance(85) ? 1 : chance(70) ? 2 : 4);
    return true;
  }

  bool random_click() {
    if (!pointer_free()) return false;
    const int x = pick(0, pc::MouseDriver::kMaxX), y = pick(0, pc::MouseDriver::kMaxY);
    if (!press_allowed(x, y)) return false;
    click(x, y, chance(70) ? 1 : chance(50) ? 2 : 4);
    return true;
  }

  bool title_drag() {
    Xv_opaque f = any_open_frame();
    if (f == nullptr || !pointer_free()) return false;
    const auto from = title_point(f);
    if (!from) return false;
    const int x2 = clamp_x(from->first + pick(-250, 250)),
              y2 = clamp_y(from->second + pick(-200, 200));
    if (!path_allowed(from->first, from->second, x2, y2)) return false;
    drag(from->first, from->second, x2, y2);
    ++tally_.drags;
    return true;
  }

  // By the grip in the frame's bottom-right corner.
  bool resize() {
    Xv_opaque f = chance(50) ? toolkit::active_w : any_open_frame();
    if (f == nullptr || !pointer_free()) return false;
    const int x = f->x + f->dx - 4, y = f->y + f->dy - 4;
    if (frame_on_top(x, y) != f) return false;
    const int x2 = clamp_x(x + pick(-200, 200)), y2 = clamp_y(y + pick(-150, 150));
    if (!path_allowed(x, y, x2, y2)) return false;
    drag(x, y, x2, y2);
    ++tally_.resizes;
    return true;
  }

  // A press anywhere, dragged: scroll bars, settings, canvases, nothing.
  bool random_drag() {
    if (!pointer_free()) return false;
    const int x = pick(0, pc::MouseDriver::kMaxX), y = pick(0, pc::MouseDriver::kMaxY);
    const int x2 = clamp_x(x + pick(-100, 100)), y2 = clamp_y(y + pick(-100, 100));
    if (!path_allowed(x, y, x2, y2)) return false;
    drag(x, y, x2, y2);
    ++tally_.drags;
    return true;
  }

  // Over the front frame mostly: the graph's cursor follows the pointer.
  bool move() {
    if (!pointer_free()) return false;
    Xv_opaque f = toolkit::active_w;
    int x = pick(0, pc::MouseDriver::kMaxX), y = pick(0, pc::MouseDriver::kMaxY);
    if (f != nullptr && chance(60)) {
      x = pick(f->x, f->x + f->dx);
      y = pick(f->y, f->y + f->dy);
    }
    push_pointer(x, y, ms(30, 300));
    ++tally_.moves;
    return true;
  }

  void wait() {
    const pc::Nanos gap = chance(90) ? ms(200, 3000) : ms(3000, 15000);
    push(std::nullopt, gap, "wait " + std::to_string(gap / kMs));
    ++tally_.waits;
  }

  // A name typed into the front frame's text field (a file's, the graph's
  // title), now and then one too long for a file.
  bool name_entry() {
    Xv_opaque f = toolkit::active_w;
    if (f == nullptr || !pointer_free() || !keys_free(1)) return false;
    Xv_opaque field = nullptr;
    for (Xv_opaque o = f->next; o != nullptr; o = o->next)
      if (o->o_type == toolkit::textfield) field = o;
    if (field == nullptr) return false;
    // In the value box, short of the frame's edge that clips it.
    const int x = std::min(f->x + 5 + field->x + field->dx, f->x + f->dx - 5) - 4;
    const int y = f->y + 22 + field->y + 3;
    if (frame_on_top(x, y) != f || !press_allowed(x, y)) return false;
    static const char* const kNames[] = {"a", "b", "ab", "c1", "longer_than_dos"};
    click(x, y, 1);
    for (const char* c = kNames[chance(90) ? pick(0, 3) : 4]; *c; ++c) key(std::string(1, *c));
    key("Enter");
    return true;
  }

  bool wait_action() {
    wait();
    return true;
  }

  void plan_random() {
    using Action = bool (RandomUser::*)();
    static constexpr struct {
      Action action;
      int weight;
    } kActions[] = {
        {&RandomUser::random_key_action, 35},
        {&RandomUser::control_click, 25},
        {&RandomUser::random_click, 6},
        {&RandomUser::title_drag, 10},
        {&RandomUser::resize, 5},
        {&RandomUser::random_drag, 3},
        {&RandomUser::move, 10},
        {&RandomUser::wait_action, 6},
    };
    if (chance(40) && name_entry()) return;
    int total = 0;
    for (const auto& a : kActions) total += a.weight;
    // An action can be refused (the keys still wait, the pointer is still
    // unread, the press would be on STOP): another is drawn.
    for (int tries = 0; tries < 10; ++tries) {
      int at = pick(1, total);
      for (const auto& a : kActions) {
        if ((at -= a.weight) > 0) continue;
        if ((this->*a.action)()) return;
        break;
      }
    }
    wait();
  }

  // --- Closing the windows again ------------------------------------------------------

  // A middle press closes the frame under it (raising it first) unless it
  // lands on a control; on the front frame's title bar it always closes.
  bool close_click() {
    using app::frame1;
    Xv_opaque top = toolkit::active_w;
    if (top == nullptr) return false;
    if (top != frame1) {
      if (const auto at = title_point(top)) {
        click(at->first, at->second, 4);
        return true;
      }
      return false;
    }
    bool hidden = false;
    for (Xv_opaque f : stack_bottom_up()) {
      if (f == frame1) continue;
      for (int y = f->y + 1; y < f->y + f->dy; y += 7)
        for (int x = f->x + 1; x < f->x + f->dx; x += 7)
          if (frame_on_top(x, y) == f && press_allowed(x, y)) {
            click(x, y, 4);
            return true;
          }
      hidden = true;
    }
    if (!hidden) return false;
    // Every other frame lies under the main frame: shrink it, or move it to
    // the other end of the screen.
    const bool shrink = frame1->dx > 300 || frame1->dy > 200;
    const int x = shrink ? frame1->x + frame1->dx - 4 : frame1->x + frame1->dx / 2;
    const int y = shrink ? frame1->y + frame1->dy - 4 : frame1->y + 10;
    for (int tries = 0; tries < 20; ++tries) {
      const int x2 = shrink ? frame1->x + pick(60, 300) : clamp_x(x + pick(-300, 300));
      const int y2 = shrink          ? frame1->y + pick(60, 200)
                     : frame1->y > 0 ? 10
                                     : pc::MouseDriver::kMaxY - 10;
      if (!path_allowed(x, y, x2, y2)) continue;
      drag(x, y, x2, y2);
      ++(shrink ? tally_.resizes : tally_.drags);
      return true;
    }
    return false;
  }

  // Esc for the front window, the scope, a sweep; a middle press for a
  // window or a menu; Enter at last for a text field being edited.
  void plan_tidy() {
    if (++tidy_steps_ > kMaxTidySteps) {
      std::string open;
      for (Xv_opaque f : stack_bottom_up())
        open += std::string(" \"") + f->xv_label + "\" at (" + std::to_string(f->x) + ", " +
                std::to_string(f->y) + ") " + std::to_string(f->dx) + " x " + std::to_string(f->dy);
      quit("the windows were not all closed after " + std::to_string(kMaxTidySteps) +
           " steps of closing them; open from the bottom up:" + open + "\nthe latest input:\n" +
           recent());
      return;
    }
    if (tidy_steps_ % 2 == 1 && keys_free(1)) {
      key(tidy_steps_ % 8 == 7 ? "Enter" : "Esc");
      return;
    }
    if (pointer_free() && close_click()) return;
    push(std::nullopt, 300 * kMs, "wait 300");
  }

  void plan(pc::Nanos now) {
    // Through the title screen, until the main frame opens.
    if (toolkit::active_w == nullptr) {
      push(std::nullopt, 100 * kMs, "wait 100");
      return;
    }
    if (!tidying_) {
      if (now >= end_) final_ = true;
      if (final_ || actions_ >= next_tidy_) {
        tidying_ = true;
        tidy_steps_ = 0;
        next_tidy_ = actions_ + pick(20, 80);
      }
    }
    if (tidying_) {
      plan_tidy();
      return;
    }
    if (++actions_ >= next_check_) {
      check_wanted_ = true;
      next_check_ = actions_ + pick(5, 30);
    }
    plan_random();
  }

  pc::Machine& m_;
  std::mt19937_64 rng_;
  pc::Nanos end_;
  pc::Nanos next_ = 0;
  std::deque<Step> steps_;
  int actions_ = 0, next_tidy_ = 0, next_check_ = 0, tidy_steps_ = 0;
  bool tidying_ = false, final_ = false, check_wanted_ = false, done_ = false;
  std::string why_;
  Tally tally_;
  std::deque<std::string> recent_;
};

}  // namespace soak
