/*
 * Keeps the pointer's position, the buttons and the show counter, which host events and the
 * program's calls both change. The host is told through two callbacks, either of which may be
 * empty.
 */
#include "pc/bios/mouse_driver.h"

#include <algorithm>
#include <variant>

#include "pc/machine/machine.h"

namespace pc {

MouseDriver::MouseDriver(bool installed, ShowPointer show, WarpPointer warp)
    : installed_(installed), show_(std::move(show)), warp_(std::move(warp)) {}

bool MouseDriver::reset() {
  if (!installed_) return false;
  show_count_ = -1;
  x_ = (kMaxX + 1) / 2;
  y_ = (kMaxY + 1) / 2;
  // The centred position counts as already read, so a reset does not itself show up as a change.
  reported_ = {buttons_, x_, y_};
  if (warp_) warp_(x_, y_);
  show_pointer();
  return true;
}

void MouseDriver::show() {
  if (!installed_) return;
  // Hides add up: from -3 it takes three shows to reach 0.
  show_count_ = std::min(show_count_ + 1, 0);
  show_pointer();
}

void MouseDriver::hide() {
  if (!installed_) return;
  --show_count_;
  show_pointer();
}

MouseDriver::Status MouseDriver::read() {
  if (installed_) reported_ = {buttons_, x_, y_};
  return reported_;
}

bool MouseDriver::changed() const {
  return installed_ && reported_ != Status{buttons_, x_, y_};
}

void MouseDriver::set_position(int x, int y) {
  if (!installed_) return;
  x_ = std::clamp(x, 0, kMaxX);
  y_ = std::clamp(y, 0, kMaxY);
  if (warp_) warp_(x_, y_);
  show_pointer();
}

void MouseDriver::on_event(const base::Event& e) {
  if (!installed_) return;
  if (const auto* move = std::get_if<base::PointerMove>(&e)) {
    x_ = std::clamp(move->x, 0, kMaxX);
    y_ = std::clamp(move->y, 0, kMaxY);
    // A hidden pointer only has its position kept; the next show passes it on.
    if (show_count_ == 0) show_pointer();
  } else if (const auto* b = std::get_if<base::Buttons>(&e)) {
    buttons_ = b->mask & (kLeft | kRight | kMiddle);
  }
}

void MouseDriver::show_pointer() {
  if (show_) show_(show_count_ == 0, x_, y_);
}

MouseDriver::Status mouse_read_status(Machine& m) {
  // Asked before read, which makes the current status the reported one.
  m.poll(m.mouse().changed());
  return m.mouse().read();
}

}  // namespace pc
