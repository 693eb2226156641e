/*
 * Each byte is handled by the current state: text goes straight to the handler, while ESC makes
 * the next byte a command code. That code decides whether fixed parameters, a list or nothing
 * follows. Finished parameters become a handler command, or set up an image or a skip whose
 * countdown returns the parser to text.
 */
#include "pc/printer/escp_parser.h"

#include <string_view>

namespace pc {

namespace {

// Parameter bytes of ESC `code`, for the commands of fixed length: line
// spacing, feeds, page length, margins, print modes, positions, bit images
// (their data follows), extended commands (their data follows).
std::size_t parameter_count(std::uint8_t code) {
  constexpr std::string_view kOne = "3AJjUCNQl-WwxkS!pRtasrIi qc\x19";
  constexpr std::string_view kTwo = "$\\KLYZ";
  // For '(' the three are the command letter and a two-byte length; for '*' and '^' a mode and a
  // two-byte column count.
  constexpr std::string_view kThree = "*^(";
  const char c = static_cast<char>(code);
  if (kOne.find(c) != std::string_view::npos) return 1;
  if (kTwo.find(c) != std::string_view::npos) return 2;
  if (kThree.find(c) != std::string_view::npos) return 3;
  return 0;
}

struct Density {
  int columns_per_inch, bytes_per_column, needles, needles_per_inch;
};

// The mode also fixes how much data the image consumes: ten columns take 10 bytes in mode 1 but 30
// in mode 33. Unlisted modes are read as mode 0.
Density star_density(std::uint8_t m) {
  switch (m) {
    case 0:
      return {60, 1, 8, 72};
    case 1:
    case 2:
      return {120, 1, 8, 72};
    case 3:
      return {240, 1, 8, 72};
    case 4:
      return {80, 1, 8, 72};
    case 5:
      return {72, 1, 8, 72};
    case 6:
      return {90, 1, 8, 72};
    case 7:
      return {144, 1, 8, 72};
    case 32:
      return {60, 3, 24, 180};
    case 33:
      return {120, 3, 24, 180};
    case 38:
      return {90, 3, 24, 180};
    case 39:
      return {180, 3, 24, 180};
    case 40:
      return {360, 3, 24, 180};
    default:
      return {60, 1, 8, 72};
  }
}

}  // namespace

void EscpParser::put(std::uint8_t byte) {
  switch (state_) {
    case State::Text:
      if (byte == escp::kEsc) {
        state_ = State::Escape;
      } else if (byte < 0x20 || byte == 0x7F) {
        handler_.control(byte);
      } else {
        handler_.character(byte);
      }
      return;
    case State::Escape:
      begin_command(byte);
      return;
    case State::Parameters:
      params_[taken_++] = byte;
      // ESC C 0 n: the page length in inches follows the zero.
      if (code_ == 'C' && taken_ == 1 && byte == 0) wanted_ = 2;
      if (taken_ >= wanted_) parameters_done();
      return;
    case State::ListToNul:
      // A list also ends once all 40 slots are full. The byte that did not fit is then put again
      // as text, which needs the state changed first, or the call would recurse without end.
      if (byte == 0 || taken_ == params_.size()) {
        handler_.command(code_, params_.data(), taken_);
        state_ = State::Text;
        if (byte != 0) put(byte);
      } else {
        params_[taken_++] = byte;
      }
      return;
    case State::Skip:
      // Skip is entered only with a count above zero; from zero this unsigned decrement would
      // wrap.
      if (--skip_ == 0) state_ = State::Text;
      return;
    case State::Image:
      column_[column_taken_++] = byte;
      if (column_taken_ < column_bytes_) return;
      column_taken_ = 0;
      handler_.image_column(image_cpi_, image_needles_, image_npi_, column_.data());
      if (--columns_left_ == 0) state_ = State::Text;
      return;
  }
}

void EscpParser::begin_command(std::uint8_t code) {
  code_ = code;
  taken_ = 0;
  if (code == 'D' || code == 'B' || code == 'b') {
    state_ = State::ListToNul;  // tab stops, up to a NUL
    return;
  }
  wanted_ = parameter_count(code);
  if (wanted_ == 0) {
    handler_.command(code, params_.data(), 0);
    state_ = State::Text;
    return;
  }
  state_ = State::Parameters;
}

void EscpParser::parameters_done() {
  // Set first, so that an image or skip below can replace it, and one of zero length simply leaves
  // the parser in text.
  state_ = State::Text;
  // Counts are low byte first: 44 then 1 gives 44 + 256 = 300 columns. After a one-parameter
  // command n2 is a leftover, and no such case uses it.
  const std::uint32_t n1 = params_[0], n2 = params_[1];
  switch (code_) {
    case 'K':
      return start_image(60, 1, 8, 72, n1 | n2 << 8);
    case 'L':
    case 'Y':
      return start_image(120, 1, 8, 72, n1 | n2 << 8);
    case 'Z':
      return start_image(240, 1, 8, 72, n1 | n2 << 8);
    case '*': {
      const Density d = star_density(params_[0]);
      return start_image(d.columns_per_inch, d.bytes_per_column, d.needles, d.needles_per_inch,
                         params_[1] | params_[2] << 8);
    }
    case '^':  // nine needles in two bytes a column
      return start_image(params_[0] == 1 ? 120 : 60, 2, 9, 72, params_[1] | params_[2] << 8);
    case '(':
      // ESC ( c nL nH: extended commands with nL + 256 nH bytes of data.
      skip_ = params_[1] | params_[2] << 8;
      if (skip_ > 0) state_ = State::Skip;
      return;
    default:
      handler_.command(code_, params_.data(), taken_);
      return;
  }
}

void EscpParser::start_image(int columns_per_inch, int bytes_per_column, int needles,
                             int needles_per_inch, std::uint32_t columns) {
  // Returning with the state untouched keeps columns_left_ from wrapping at its first decrement.
  if (columns == 0) return;
  image_cpi_ = columns_per_inch;
  column_bytes_ = bytes_per_column;
  image_needles_ = needles;
  image_npi_ = needles_per_inch;
  columns_left_ = columns;
  column_taken_ = 0;
  state_ = State::Image;
}

}  // namespace pc
