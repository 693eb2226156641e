// Whatever keys the user types into a text field, the editor keeps the text
// inside its buffer and the record around it intact, and a numeric field
// holds what its check accepted.
//
// Input: eight bytes that set up the field, its starting text, then one
// byte per keystroke. The keys go through the BIOS buffer as typed ahead;
// once they run out, Enter ends the edit, or if a numeric field refuses the
// text, a character (the first of an edit replaces the whole text),
// Backspace and Enter end it on an empty text: an empty buffer would leave
// the editor waiting for good.
#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/event.h"
#include "pc/dos/alloc.h"
#include "pc/machine/machine.h"
#include "target.h"
#include "toolkit/controls.h"
#include "toolkit/wintk.h"

namespace {

using base::Key;

constexpr std::size_t kSetupBytes = 8;
// Enough for dozens of edits; longer inputs only slow the search.
constexpr std::size_t kMaxKeys = 1024;
constexpr int kTextBytes = sizeof toolkit::ulttxt;

using fuzz::check;

// The keys other than characters, Enter to F12.
Key named(int index) {
  constexpr int kNamed = static_cast<int>(Key::F12) - static_cast<int>(Key::Enter) + 1;
  return static_cast<Key>(static_cast<int>(Key::Enter) + index % kNamed);
}

// Printable characters (and one beyond ASCII), the named keys, and Ctrl and
// Alt chords, which reach the editor as control characters or codes it
// should ignore.
base::KeyStroke key_of(std::uint8_t b) {
  base::KeyStroke k;
  if (b < 0x60) {
    k.ch = b == 0x5F ? U'\u00E9' : static_cast<char32_t>(0x20 + b);
  } else if (b < 0x80) {
    k.key = named(b - 0x60);
  } else {
    static constexpr char kChords[] = "abcdefghijklmnopqrstuvwxyz[]\\62-";
    const int index = b & 0x1F;
    switch ((b >> 5) & 3) {
      case 0:
        k.ctrl = true;
        k.ch = static_cast<unsigned char>(kChords[index]);
        break;
      case 1:
        k.alt = true;
        k.ch = static_cast<unsigned char>(kChords[index]);
        break;
      case 2:
        k.ctrl = true;
        k.key = named(index);
        break;
      default:
        k.alt = true;
        k.key = named(index);
        break;
    }
  }
  return k;
}

// Types the keys into the BIOS buffer as fast as it takes them.
class Typist final : public pc::ServiceClient {
 public:
  Typist(pc::Machine& m, const std::uint8_t* keys, std::size_t count)
      : machine_(m), keys_(keys), count_(count) {
    machine_.attach(*this);
  }
  ~Typist() override { machine_.detach(*this); }
  Typist(const Typist&) = delete;
  Typist& operator=(const Typist&) = delete;

  void serve(pc::Nanos) override {
    pc::BiosKeyboard& kb = machine_.keyboard();
    if (next_ == count_ && kb.size() == 0 && !kb.scan_pending()) closing_ = true;
    while (kb.size() < pc::BiosKeyboard::kCapacity) {
      if (next_ < count_) {
        kb.on_event(key_of(keys_[next_++]));
      } else if (closing_) {
        kb.on_event(closing_key());
      } else {
        break;
      }
    }
  }
  // The keys have run out while the editor wanted more.
  bool closing() const { return closing_; }

 private:
  base::KeyStroke closing_key() {
    base::KeyStroke k;
    switch (closed_++ % 4) {
      case 1:
        k.ch = U'0';
        break;
      case 2:
        k.key = Key::Backspace;
        break;
      default:
        k.key = Key::Enter;
        break;
    }
    return k;
  }

  pc::Machine& machine_;
  const std::uint8_t* keys_;
  std::size_t count_, next_ = 0;
  bool closing_ = false;
  int closed_ = 0;
};

using Record = std::array<unsigned char, sizeof(toolkit::widget)>;

Record snapshot(const toolkit::widget* w) {
  Record r;
  std::memcpy(r.data(), w, sizeof r);
  return r;
}

bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// 0x80 stands for no bound, so the widest ranges are tried too.
int range_min(std::uint8_t b) {
  return b == 0x80 ? INT_MIN : static_cast<std::int8_t>(b);
}

int range_max(int min, std::uint8_t b) {
  if (b == 0x80) return INT_MAX;
  return static_cast<int>(
      std::max<std::int64_t>(INT_MIN, std::int64_t{min} + static_cast<std::int8_t>(b)));
}

// One machine for the whole run: a new one with its graphics mode would take
// most of each input's time, and the editor reads nothing an earlier input
// leaves on it besides the key buffer, emptied here.
struct Started {
  Started() : machine(fuzz::small_machine()), current(machine) { toolkit::xv_init(0, 9); }
  pc::Machine machine;
  pc::CurrentMachine current;
};

pc::Machine& started_machine() {
  static Started* const started = new Started;
  pc::Machine* machine = &started->machine;
  pc::BiosKeyboard& kb = machine->keyboard();
  while (kb.take()) {
  }
  kb.take_pending_scan();
  return *machine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kSetupBytes) return 0;
  pc::Machine& machine = started_machine();
  toolkit::restart_toolkit();

  using namespace toolkit;
  Xv_opaque f = xv_create(frame);
  f->dx = 600;
  f->dy = 400;
  Xv_opaque t = xv_create(textfield);
  stextfield& s = t->v.stextfield;
  s.field_type = static_cast<t_field_type>(data[0] % 3);
  insert = (data[0] >> 2) & 1;
  // The label moves the value box right, up to past the screen's edge.
  const int label = data[0] >> 3;
  std::memset(t->xv_label, 'L', static_cast<std::size_t>(label));
  t->xv_label[label] = '\0';
  s.value_length = data[1] % 81;
  s.min_value = range_min(data[2]);
  s.max_value = range_max(s.min_value, data[3]);
  t->x = data[4] * 3;
  t->y = data[5] * 2;
  s.panel_int = static_cast<std::int8_t>(data[6]);
  std::size_t at = kSetupBytes;
  const std::size_t start = std::min<std::size_t>(data[7] % kTextBytes, size - at);
  for (std::size_t i = 0; i < start; ++i)
    s.panel_value[i] = data[at + i] ? static_cast<char>(data[at + i]) : ' ';
  at += start;
  total_view();

  Typist typist(machine, data + at, std::min(size - at, kMaxKeys));
  while (!typist.closing()) {
    Record before = snapshot(t);
    const int old_int = s.panel_int;
    edit_text_field(t);

    check(std::memchr(s.panel_value, '\0', sizeof s.panel_value) != nullptr);
    check(std::memchr(ulttxt, '\0', sizeof ulttxt) != nullptr);
    // The value box shows a number as formatted; the text as edited is the
    // one the editor kept for Ctrl-R.
    const double typed = std::strtod(ulttxt, nullptr);
    switch (s.field_type) {
      case text_field:
        check(std::strcmp(s.panel_value, ulttxt) == 0);
        break;
      case real_field:
        check(same_bits(s.panel_real, typed));
        break;
      case int_field:
        check(same_bits(s.panel_real, typed));
        // An edit ends on a value in range, or on an empty text, which
        // keeps the old value unless 0 is in range.
        if (ulttxt[0] != '\0') {
          check(s.min_value <= typed && typed <= s.max_value);
          check(s.panel_int == static_cast<int>(typed));
        } else if (s.min_value <= 0 && 0 <= s.max_value) {
          check(s.panel_int == 0);
        } else {
          check(s.panel_int == old_int);
        }
        break;
    }

    // Besides the value and the width drawing gives the control, the record
    // is as it was; a text field has no number to change.
    const Record after = snapshot(t);
    auto may_change = [&](const void* field, std::size_t bytes) {
      const auto offset = static_cast<std::size_t>(static_cast<const unsigned char*>(field) -
                                                   reinterpret_cast<const unsigned char*>(t));
      std::memcpy(before.data() + offset, after.data() + offset, bytes);
    };
    may_change(s.panel_value, sizeof s.panel_value);
    may_change(&t->dx, sizeof t->dx);
    if (s.field_type != text_field) {
      may_change(&s.panel_real, sizeof s.panel_real);
      may_change(&s.panel_int, sizeof s.panel_int);
    }
    check(before == after);
    check(pc::heapcheck() == pc::_HEAPOK);
  }
  pc::farfree(t);
  pc::farfree(f);
  return 0;
}
