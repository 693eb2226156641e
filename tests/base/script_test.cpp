// The input script: its commands, key names, the timing of type and click,
// and errors that name their line.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <variant>
#include <vector>

#include "base/script.h"

namespace {

using base::Event;
using base::Key;
using base::KeyStroke;
using base::Script;

// Feeds script text to the parser and checks the steps that come out: which event each holds, at
// what time and from which line. Times are nanoseconds from the script's start, and the parser
// keeps a running clock that wait, type and click move forward while the other commands leave it
// alone. A closing request ends each parsed script, so the step counts below include it. Further
// tests hand steps out as time passes, read key names on their own, and check that a faulty script
// is refused at the right line, up to the end of the 64-bit clock.
constexpr std::int64_t kMs = 1'000'000;

Script parse(const std::string& text) {
  std::istringstream in(text);
  return Script::parse(in);
}

// The line number of the error `text` raises, or 0 when it parses.
int error_line(const std::string& text) {
  // Only ScriptError is turned into a line number; another exception would leave this function and
  // fail the test. Lines count from 1, which leaves 0 free to mean that the text parsed.
  try {
    parse(text);
  } catch (const base::ScriptError& e) {
    // The message shown to the user must name the same line as the number the error carries.
    EXPECT_NE(std::string(e.what()).find("line " + std::to_string(e.line())), std::string::npos);
    return e.line();
  }
  return 0;
}

// The index counts steps of all kinds, not just keys. A missing step or one that holds another
// event throws here, so the test fails instead of reading a wrong value.
const KeyStroke& key_at(const Script& s, std::size_t i) {
  return std::get<KeyStroke>(s.steps().at(i).event);
}

TEST(ScriptTest, EveryCommandMakesItsEventAtItsTime) {
  const Script s = parse(
      "# a comment line\n"
      "\n"
      "wait 100\n"
      "key Enter   # trailing comment\n"
      "lock caps on\n"
      "lock scroll off\n"
      "mouse 639 479\n"
      "press right\n"
      "wait 5\n"
      "release right\n"
      "shot out/title.png\n"
      "quit\n");
  const auto& st = s.steps();
  // Twelve lines give eight steps: the comment, the blank line and the two waits make none. The
  // explicit quit is the only closing request, as the end of the script adds no second one.
  ASSERT_EQ(st.size(), 8u);
  EXPECT_EQ(st[0].at, 100 * kMs);
  EXPECT_EQ(key_at(s, 0).key, Key::Enter);

  const auto& caps = std::get<base::LockChange>(st[1].event);
  EXPECT_EQ(caps.lock, base::LockKey::Caps);
  EXPECT_TRUE(caps.on);
  const auto& scroll = std::get<base::LockChange>(st[2].event);
  EXPECT_EQ(scroll.lock, base::LockKey::Scroll);
  EXPECT_FALSE(scroll.on);

  const auto& move = std::get<base::PointerMove>(st[3].event);
  EXPECT_EQ(move.x, 639);
  EXPECT_EQ(move.y, 479);
  // The mask is the whole set of buttons held after the event, not the one that changed: 2 is
  // right, and the release brings it back to 0.
  EXPECT_EQ(std::get<base::Buttons>(st[4].event).mask, 2);
  EXPECT_EQ(st[4].at, 100 * kMs);
  EXPECT_EQ(std::get<base::Buttons>(st[5].event).mask, 0);
  // Waits add up: 100 ms and then 5 ms put the release at 105 ms.
  EXPECT_EQ(st[5].at, 105 * kMs);
  EXPECT_EQ(std::get<base::Screenshot>(st[6].event).path, "out/title.png");
  EXPECT_TRUE(std::holds_alternative<base::CloseRequest>(st[7].event));
  EXPECT_EQ(st[7].at, 105 * kMs);
}

TEST(ScriptTest, EndOfScriptClosesLikeQuit) {
  const Script s = parse("wait 250\n");
  ASSERT_EQ(s.steps().size(), 1u);
  EXPECT_TRUE(std::holds_alternative<base::CloseRequest>(s.steps()[0].event));
  // The closing request waits out the last wait, so a script can end with a pause.
  EXPECT_EQ(s.steps()[0].at, 250 * kMs);
  EXPECT_EQ(parse("").steps().size(), 1u) << "an empty script closes at once";
}

TEST(ScriptTest, TypeSpacesCharactersTenMillisecondsApart) {
  const Script s = parse("wait 7\ntype a B#\nkey x\n");
  const std::string typed = "a B#";  // the text as written, '#' included
  ASSERT_EQ(s.steps().size(), typed.size() + 2);
  for (std::size_t i = 0; i < typed.size(); ++i) {
    SCOPED_TRACE(i);
    // With the wait of 7 ms, the four characters fall at 7, 17, 27 and 37 ms, and the x that
    // follows at 47 ms.
    EXPECT_EQ(s.steps()[i].at, 7 * kMs + static_cast<std::int64_t>(i) * Script::kTypeSpacing);
    EXPECT_EQ(key_at(s, i).ch, static_cast<char32_t>(typed[i]));
    // A typed space becomes the Space key but still carries its character, as the line above
    // checks.
    EXPECT_EQ(key_at(s, i).key, typed[i] == ' ' ? Key::Space : Key::Character);
  }
  // The next command comes one spacing after the last character.
  EXPECT_EQ(s.steps()[typed.size()].at, 7 * kMs + 4 * Script::kTypeSpacing);
  // The times above are computed from the constant itself, so its value needs its own check.
  EXPECT_EQ(Script::kTypeSpacing, 10 * kMs);
}

TEST(ScriptTest, ClickHoldsItsButtonThirtyMilliseconds) {
  const Script s = parse("press left\nclick middle\nrelease left\n");
  const auto& st = s.steps();
  ASSERT_EQ(st.size(), 5u);
  // The click adds middle (4) to the left button already held, giving 5, and its release takes
  // away only the 4. The hold also moves the clock, so the release of left comes at 30 ms.
  const int masks[] = {1, 1 | 4, 1, 0};
  const std::int64_t times[] = {0, 0, 30 * kMs, 30 * kMs};
  // The fifth step is the closing request and holds no mask, so the loop stops before it.
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::get<base::Buttons>(st[i].event).mask, masks[i]);
    EXPECT_EQ(st[i].at, times[i]);
  }
  EXPECT_EQ(Script::kClickHold, 30 * kMs);
}

TEST(ScriptTest, TakeDueHandsOutEventsAsTimeReachesThem) {
  Script s = parse("key a\nwait 10\nkey b\n");
  std::vector<Event> out;
  // take_due appends to the vector and does not clear it, so the sizes below are running totals:
  // 1, 1, then 3.
  s.take_due(0, out);
  EXPECT_EQ(out.size(), 1u);
  EXPECT_EQ(s.next_due(), 10 * kMs);
  // One nanosecond early must give nothing; at the exact time the event is due.
  s.take_due(10 * kMs - 1, out);
  EXPECT_EQ(out.size(), 1u);
  s.take_due(10 * kMs, out);
  ASSERT_EQ(out.size(), 3u);  // b and the closing request
  EXPECT_EQ(std::get<KeyStroke>(out[1]).ch, U'b');
  EXPECT_TRUE(std::holds_alternative<base::CloseRequest>(out[2]));
  EXPECT_TRUE(s.done());
  // With nothing left, the largest time stands for never.
  EXPECT_EQ(s.next_due(), std::numeric_limits<std::int64_t>::max());
}

// One name and the whole stroke it must give; ch is 0 for keys that make no character.
struct KeyCase {
  const char* name;
  Key key;
  char32_t ch;
  bool shift, ctrl, alt;
};

TEST(ScriptTest, KeyNames) {
  // Names are read without regard to case. A plain A keeps its case and sets no shift, while
  // Shift-a gives A and Shift-1 gives the character ! with shift set. With Alt or Ctrl a letter
  // comes out small. In Alt-- the last dash is the key itself.
  const KeyCase cases[] = {
      {"Enter", Key::Enter, 0, false, false, false},
      {"esc", Key::Esc, 0, false, false, false},
      {"Tab", Key::Tab, 0, false, false, false},
      {"Shift-Tab", Key::Tab, 0, true, false, false},
      {"Backspace", Key::Backspace, 0, false, false, false},
      {"Space", Key::Space, U' ', false, false, false},
      {"Up", Key::Up, 0, false, false, false},
      {"Down", Key::Down, 0, false, false, false},
      {"Left", Key::Left, 0, false, false, false},
      {"Right", Key::Right, 0, false, false, false},
      {"Home", Key::Home, 0, false, false, false},
      {"End", Key::End, 0, false, false, false},
      {"PgUp", Key::PgUp, 0, false, false, false},
      {"PgDn", Key::PgDn, 0, false, false, false},
      {"Ins", Key::Ins, 0, false, false, false},
      {"Del", Key::Del, 0, false, false, false},
      {"F1", Key::F1, 0, false, false, false},
      {"F10", Key::F10, 0, false, false, false},
      {"F12", Key::F12, 0, false, false, false},
      {"Alt-F4", Key::F4, 0, false, false, true},
      {"a", Key::Character, U'a', false, false, false},
      {"A", Key::Character, U'A', false, false, false},
      {"7", Key::Character, U'7', false, false, false},
      {"-", Key::Character, U'-', false, false, false},
      {"Shift-a", Key::Character, U'A', true, false, false},
      {"Shift-1", Key::Character, U'!', true, false, false},
      {"Alt-X", Key::Character, U'x', false, false, true},
      {"alt-x", Key::Character, U'x', false, false, true},
      {"Ctrl-C", Key::Character, U'c', false, true, false},
      {"Ctrl-Alt-Del", Key::Del, 0, false, true, true},
      {"Alt--", Key::Character, U'-', false, false, true},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh stroke for each name keeps the modifiers of one case from passing into the next.
    KeyStroke k;
    ASSERT_TRUE(base::parse_key(c.name, k));
    EXPECT_EQ(k.key, c.key);
    EXPECT_EQ(k.ch, c.ch);
    EXPECT_EQ(k.shift, c.shift);
    EXPECT_EQ(k.ctrl, c.ctrl);
    EXPECT_EQ(k.alt, c.alt);
  }
  // Function keys run from F1 to F12, so both neighbours fail. Alt- has a modifier but no key,
  // unlike Alt-- above.
  for (const char* bad : {"", "F13", "F0", "Enterx", "ab", "Alt-", "Super-a", "\x7f"}) {
    SCOPED_TRACE(bad);
    KeyStroke k;
    EXPECT_FALSE(base::parse_key(bad, k));
  }
}

// F12 is the window's own key: in a script too it measures the sound loop
// again, with any modifier, and the program never sees it as a key.
TEST(ScriptTest, F12MeasuresTheLoopAsInTheWindow) {
  // parse_key still reads F12 as a key, as the table above shows; the script is what turns it into
  // a measurement. F11 shows that its neighbour stays a key.
  const Script s = parse("key F12\nwait 5\nkey Shift-F12\nkey F11\n");
  const auto& st = s.steps();
  ASSERT_EQ(st.size(), 4u);
  EXPECT_TRUE(std::holds_alternative<base::MeasureLoop>(st[0].event));
  EXPECT_TRUE(std::holds_alternative<base::MeasureLoop>(st[1].event));
  EXPECT_EQ(st[1].at, 5 * kMs);
  EXPECT_EQ(key_at(s, 2).key, Key::F11);
}

// Each step knows its line, for a refusal of what the line asks.
TEST(ScriptTest, StepsKeepTheirLine) {
  const Script s = parse("# shots\n\nshot a.png\ntype ab\n  click left\n");
  std::vector<int> lines;
  for (const Script::Step& step : s.steps()) lines.push_back(step.line);
  EXPECT_EQ(lines, (std::vector<int>{3, 4, 4, 5, 5, 5}));
  EXPECT_EQ(std::get<base::Screenshot>(s.steps()[0].event).path, "a.png");
}

// The line counts from 1 in the whole script, even where a test puts other lines before the text.
struct ErrorCase {
  const char* text;
  int line;
};

TEST(ScriptTest, ErrorsNameTheirLine) {
  // Many cases sit just past a limit: a wait of a day and 1 ms, or a pointer at 640 or 480, where
  // 639 and 479 are the last places. After quit a comment is still allowed, but a command is
  // refused at its own line.
  const ErrorCase cases[] = {
      {"jump 5\n", 1},           {"# comment\n\nwait\n", 3},
      {"wait -1\n", 1},          {"wait 1.5\n", 1},
      {"wait 86400001\n", 1},    {"wait 10\nkey\n", 2},
      {"key F13\n", 1},          {"type\n", 1},
      {"type caf\xc3\xa9\n", 1}, {"lock num on\n", 1},
      {"lock caps maybe\n", 1},  {"lock caps on off\n", 1},
      {"mouse 640 0\n", 1},      {"mouse 0 480\n", 1},
      {"mouse -1 0\n", 1},       {"mouse 1\n", 1},
      {"mouse 1 2 3\n", 1},      {"press\n", 1},
      {"click up\n", 1},         {"shot\n", 1},
      {"quit now\n", 1},         {"quit\n# fine\nkey a\n", 3},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(error_line(c.text), c.line);
  }
  // The accepted side of those limits: no wait at all, exactly one day, and a comment after quit.
  EXPECT_EQ(error_line("wait 0\nwait 86400000\nquit\n# after quit\n"), 0);
}

// Device time is 64-bit nanoseconds: 106751 waits of a day and one of
// 85636854 ms come to 775807 ns short of its end. A script that passes it is
// refused at the line that does, instead of its time wrapping round.
TEST(ScriptTest, AScriptWhoseTimePassesTheClocksEndIsRefusedByItsLine) {
  std::string days;
  for (int i = 0; i < 106751; ++i) days += "wait 86400000\n";
  const std::string full = days + "wait 85636854\n";
  // The braces make the product 64-bit from the start; the milliseconds alone are over nine
  // million million, far beyond a 32-bit int.
  const std::int64_t end = (std::int64_t{106751} * 86400000 + 85636854) * kMs;
  ASSERT_EQ(std::numeric_limits<std::int64_t>::max() - end, 775807);
  // After the full prefix 775807 ns remain, less than the 1 ms, 10 ms or 30 ms these commands add.
  // The key adds no time and passes, so the error falls on the wait one line later.
  const ErrorCase cases[] = {
      {"wait 86400000\n", 106752}, {"type a\n", 106753},        {"click left\n", 106753},
      {"wait 1\n", 106753},        {"key a\nwait 1\n", 106754},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    // Only the first case uses the days alone: one more whole day is longer than the 85636854 ms
    // still free.
    const std::string text = (c.line == 106752 ? days : full) + c.text;
    EXPECT_EQ(error_line(text), c.line);
  }
  // Right up to the end is still time.
  const Script s = parse(full + "wait 0\nkey a\n");
  // The key and the implied closing request both sit at the last reachable millisecond.
  ASSERT_EQ(s.steps().size(), 2u);
  EXPECT_EQ(s.steps()[0].at, end);
  EXPECT_EQ(s.next_due(), end);
}

TEST(ScriptTest, WindowsLineEndsAreAccepted) {
  const Script s = parse("wait 3\r\ntype ab\r\nkey Esc\r\n");
  // Four steps are a, b, Esc and the closing request. Since type takes its text as written, a
  // carriage return left on the line would show up here.
  ASSERT_EQ(s.steps().size(), 4u);
  EXPECT_EQ(key_at(s, 1).ch, U'b');
  EXPECT_EQ(key_at(s, 2).key, Key::Esc);
}

}  // namespace
