// The mouse driver (int 33h functions 0 to 4) over the host's pointer. The
// driver's coordinates are the 640 x 480 screen's pixels; its pointer is drawn
// by the host over the picture while the show counter is 0.
#pragma once

#include <functional>

#include "pc/machine/service.h"

namespace pc {

class Machine;

class MouseDriver final : public ServiceClient {
 public:
  static constexpr int kMaxX = 639, kMaxY = 479;
  static constexpr int kButtons = 3;
  // Button bits as function 3 gives them in BX.
  static constexpr int kLeft = 1, kRight = 2, kMiddle = 4;

  using ShowPointer = std::function<void(bool visible, int x, int y)>;
  using WarpPointer = std::function<void(int x, int y)>;

  // Without `installed` every function does nothing and reset says so.
  MouseDriver(bool installed, ShowPointer show, WarpPointer warp);

  struct Status {
    int buttons = 0, x = 0, y = 0;
    bool operator==(const Status&) const = default;
  };

  bool installed() const { return installed_; }
  // Function 0: false when there is no driver. Centres the pointer and hides it.
  bool reset();
  // Functions 1 and 2: the show counter goes up to 0 at most, down without limit.
  void show();
  void hide();
  int show_count() const { return show_count_; }
  // Function 3: the buttons and the position as they are now. The program
  // sees a change only between two reads: a press and its release that both
  // came since the previous read leave nothing, as on the PC.
  Status read();
  // Whether `read` would give something other than the previous read did.
  bool changed() const;
  // Function 4: clamped to the screen; moves the host's pointer too.
  void set_position(int x, int y);

  void on_event(const base::Event& e) override;

 private:
  void show_pointer();

  bool installed_ = false;
  ShowPointer show_;
  WarpPointer warp_;
  int show_count_ = -1;
  int x_ = (kMaxX + 1) / 2, y_ = (kMaxY + 1) / 2;
  int buttons_ = 0;
  Status reported_{0, x_, y_};
};

// int 33h function 3 as a service point: a poll that found something when the
// status changed since the previous read.
MouseDriver::Status mouse_read_status(Machine& m);

}  // namespace pc
