/*
 * Turns script text into a list of timed input events and hands them out as device time advances.
 * Script::parse keeps a running clock and a running button mask while it reads line by line, so
 * each event gets the time reached so far; only wait, type and click move that clock. Key names go
 * through parse_key, which leans on the table and the small helpers here. A player then alternates
 * next_due and take_due, which share one position in the list that only moves forward.
 */
#include "base/script.h"

#include <cctype>
#include <charconv>
#include <iostream>
#include <limits>
#include <sstream>
#include <utility>

#include "base/readable_file.h"

namespace base {

namespace {

struct Named {
  const char* name;
  Key key;
};

// Matched by parse_key without regard to case. Printable characters other than the space are not
// listed, as they name themselves.
constexpr Named kNamedKeys[] = {
    {"Enter", Key::Enter}, {"Esc", Key::Esc},   {"Tab", Key::Tab},   {"Backspace", Key::Backspace},
    {"Space", Key::Space}, {"Up", Key::Up},     {"Down", Key::Down}, {"Left", Key::Left},
    {"Right", Key::Right}, {"Home", Key::Home}, {"End", Key::End},   {"PgUp", Key::PgUp},
    {"PgDn", Key::PgDn},   {"Ins", Key::Ins},   {"Del", Key::Del},   {"F1", Key::F1},
    {"F2", Key::F2},       {"F3", Key::F3},     {"F4", Key::F4},     {"F5", Key::F5},
    {"F6", Key::F6},       {"F7", Key::F7},     {"F8", Key::F8},     {"F9", Key::F9},
    {"F10", Key::F10},     {"F11", Key::F11},   {"F12", Key::F12},
};

// The US layout's shifted characters.
char32_t shifted(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  const char* plain = "`1234567890-=[]\\;',./";
  const char* shift = "~!@#$%^&*()_+{}|:\"<>?";
  // The two strings pair up by index and must stay equally long: '2' at index 2 gives '@'. A
  // character found in neither case comes back unchanged.
  for (int i = 0; plain[i]; ++i)
    if (static_cast<char32_t>(plain[i]) == c) return static_cast<char32_t>(shift[i]);
  return c;
}

bool iequals(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  // Both must end together, or "F1" would match "F10", whose '0' is still left when the loop
  // stops.
  return i == a.size() && !b[i];
}

std::string trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  std::size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Accepts only a string that is a number throughout: "10x" stops at the x and fails, and so do an
// empty string, a leading blank and a plus sign.
bool parse_int(const std::string& s, long long& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// The bits are distinct so that parse can combine held buttons in one mask.
bool parse_button(const std::string& s, int& bit) {
  if (s == "left")
    bit = 1;
  else if (s == "right")
    bit = 2;
  else if (s == "middle")
    bit = 4;
  else
    return false;
  return true;
}

}  // namespace

std::string read_script(const std::string& path, std::string* text,
                        const std::function<void()>& waiting) {
  return path == "-" ? read_stream(std::cin, kMaxScriptBytes, text)
                     : read_whole(path, kMaxScriptBytes, text, waiting);
}

// `out` is written only on success. Modifiers may come in any order and may repeat.
bool parse_key(const std::string& name, KeyStroke& out) {
  KeyStroke k;
  std::string rest = name;
  for (;;) {
    // The strict size test leaves at least one character for the key: "Alt--" is Alt with '-',
    // while "Alt-" alone is not stripped and ends as unknown.
    if (rest.size() > 4 && iequals(rest.substr(0, 4), "Alt-")) {
      k.alt = true;
      rest = rest.substr(4);
    } else if (rest.size() > 5 && iequals(rest.substr(0, 5), "Ctrl-")) {
      k.ctrl = true;
      rest = rest.substr(5);
    } else if (rest.size() > 6 && iequals(rest.substr(0, 6), "Shift-")) {
      k.shift = true;
      rest = rest.substr(6);
    } else {
      break;
    }
  }
  if (rest.size() == 1 && static_cast<unsigned char>(rest[0]) > 32 &&
      static_cast<unsigned char>(rest[0]) < 127) {
    k.key = Key::Character;
    char32_t c = static_cast<unsigned char>(rest[0]);
    // Alt and Ctrl combinations name the key, whatever its case.
    if (k.alt || k.ctrl) c = std::tolower(static_cast<int>(c));
    // "Shift-a" gives 'A' and "Shift-1" gives '!', but "Ctrl-Shift-A" keeps 'a' with both flags
    // set.
    if (k.shift && !k.alt && !k.ctrl) c = shifted(c);
    k.ch = c;
    out = k;
    return true;
  }
  for (const auto& n : kNamedKeys) {
    if (iequals(rest, n.name)) {
      k.key = n.key;
      k.ch = n.key == Key::Space ? U' ' : 0;
      out = k;
      return true;
    }
  }
  return false;
}

Script Script::parse(std::istream& in) {
  Script script;
  std::int64_t at = 0;
  int buttons = 0;
  std::string raw;
  int line = 0;
  bool quit = false;
  // Captures by reference, so an event is stamped with the time and line current at the call; a
  // command must add its event before it passes time.
  auto add = [&](Event e) { script.steps_.push_back({at, std::move(e), line}); };
  auto pass = [&](std::int64_t ns) {
    // Compares by subtraction because at + ns could itself overflow, which is undefined for signed
    // integers. It relies on ns not being negative.
    if (at > std::numeric_limits<std::int64_t>::max() - ns)
      throw ScriptError(line, "the script's time passes the clock's end (292 years)");
    at += ns;
  };
  while (std::getline(in, raw)) {
    ++line;
    std::string text = raw;
    if (auto hash = text.find('#'); hash != std::string::npos) text.erase(hash);
    text = trim(text);
    if (text.empty()) continue;
    // Blank and comment lines were skipped above, so they may still follow quit.
    if (quit) throw ScriptError(line, "command after quit");
    std::string word = text.substr(0, text.find_first_of(" \t"));
    std::string arg = trim(text.substr(word.size()));
    std::istringstream args(arg);
    std::string a, b, extra;
    if (word == "wait") {
      long long ms = 0;
      // The upper limit also keeps the product below small: 86400000 ms is 8.64e13 ns, far inside
      // 64 bits.
      if (!parse_int(arg, ms) || ms < 0 || ms > 86'400'000)
        throw ScriptError(line, "wait takes milliseconds, 0 to 86400000");
      pass(ms * 1'000'000);
    } else if (word == "key") {
      KeyStroke k;
      if (arg.empty() || !parse_key(arg, k)) throw ScriptError(line, "unknown key '" + arg + "'");
      if (k.key == Key::F12)
        add(MeasureLoop{});
      else
        add(k);
    } else if (word == "type") {
      // The text is taken as written after one separating blank.
      std::string t = raw.substr(raw.find("type") + 4);
      // Works on the raw line, so '#', further leading blanks and trailing blanks are typed too:
      // "type  a" gives a space and an a.
      if (!t.empty() && (t[0] == ' ' || t[0] == '\t')) t.erase(0, 1);
      while (!t.empty() && (t.back() == '\r' || t.back() == '\n')) t.pop_back();
      if (t.empty()) throw ScriptError(line, "type needs a text");
      for (unsigned char c : t) {
        if (c < 32 || c > 126) throw ScriptError(line, "type takes printable ASCII characters");
        KeyStroke k;
        k.key = c == ' ' ? Key::Space : Key::Character;
        k.ch = c;
        add(k);
        // Time passes after the last character as well: "type ab" at 0 puts a at 0, b at 10 ms and
        // the next command at 20 ms.
        pass(kTypeSpacing);
      }
    } else if (word == "lock") {
      args >> a >> b;
      LockChange l;
      if (a == "scroll")
        l.lock = LockKey::Scroll;
      else if (a == "caps")
        l.lock = LockKey::Caps;
      else
        throw ScriptError(line, "lock takes scroll or caps");
      if (b == "on")
        l.on = true;
      else if (b != "off")
        throw ScriptError(line, "lock takes on or off");
      if (args >> extra) throw ScriptError(line, "too many arguments");
      add(l);
    } else if (word == "mouse") {
      args >> a >> b;
      long long x = 0, y = 0;
      // A missing coordinate leaves its string empty, which parse_int refuses.
      if (!parse_int(a, x) || !parse_int(b, y) || (args >> extra) || x < 0 || y < 0 || x > 639 ||
          y > 479)
        throw ScriptError(line, "mouse takes a screen pixel X Y (0-639, 0-479)");
      add(PointerMove{static_cast<int>(x), static_cast<int>(y)});
    } else if (word == "press" || word == "release" || word == "click") {
      int bit = 0;
      if (!parse_button(arg, bit)) throw ScriptError(line, word + " takes left, right or middle");
      if (word == "release") {
        buttons &= ~bit;
      } else {
        buttons |= bit;
      }
      // The event carries the whole mask, not the change: with left held, clicking right sends 3,
      // then 1 after the hold.
      add(Buttons{buttons});
      if (word == "click") {
        pass(kClickHold);
        buttons &= ~bit;
        add(Buttons{buttons});
      }
    } else if (word == "shot") {
      if (arg.empty()) throw ScriptError(line, "shot needs a file name");
      add(Screenshot{arg});
    } else if (word == "quit") {
      if (!arg.empty()) throw ScriptError(line, "quit takes no arguments");
      quit = true;
    } else {
      throw ScriptError(line, "unknown command '" + word + "'");
    }
  }
  // getline fails alike at the end of input and on a read error; without this test a cut-off
  // script would pass as complete.
  if (in.bad()) throw ScriptError(line, "read error");
  // Added with or without quit, at the time the script reached, so a final wait delays the close.
  add(CloseRequest{});
  return script;
}

// Times never decrease along the list, so the scan can stop at the first step not yet due. Events
// are appended to `out`, in script order for equal times.
void Script::take_due(std::int64_t now, std::vector<Event>& out) {
  while (next_ < steps_.size() && steps_[next_].at <= now) out.push_back(steps_[next_++].event);
}

std::int64_t Script::next_due() const {
  return done() ? std::numeric_limits<std::int64_t>::max() : steps_[next_].at;
}

}  // namespace base
