// Splits an ESC/P printer byte stream into what it asks for: characters,
// control codes, commands with their parameters, and bit-image columns. One
// byte at a time, with a fixed amount of state, whatever the bytes are.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc {

namespace escp {
inline constexpr std::uint8_t kEsc = 0x1B, kBs = 0x08, kHt = 0x09, kLf = 0x0A, kVt = 0x0B,
                              kFf = 0x0C, kCr = 0x0D;
}  // namespace escp

class EscpHandler {
 public:
  virtual ~EscpHandler() = default;
  // A printable character.
  virtual void character(std::uint8_t) {}
  // A control code (CR, LF, FF, BS, HT, VT; others are passed on too).
  virtual void control(std::uint8_t) {}
  // ESC `code` with its parameters (bit images excepted).
  virtual void command(std::uint8_t /*code*/, const std::uint8_t* /*params*/,
                       std::size_t /*count*/) {}
  // One bit-image column at `columns_per_inch`: `needles` dots, top first,
  // from bit 7 of bytes[0] on; needles stand 1/`needles_per_inch` inch apart.
  virtual void image_column(int /*columns_per_inch*/, int /*needles*/, int /*needles_per_inch*/,
                            const std::uint8_t* /*bytes*/) {}
};

class EscpParser {
 public:
  explicit EscpParser(EscpHandler& handler) : handler_(handler) {}
  void put(std::uint8_t byte);

 private:
  enum class State { Text, Escape, Parameters, ListToNul, Skip, Image };
  static constexpr std::size_t kMaxParameters = 40;

  void begin_command(std::uint8_t code);
  void parameters_done();
  void start_image(int columns_per_inch, int bytes_per_column, int needles, int needles_per_inch,
                   std::uint32_t columns);

  EscpHandler& handler_;
  State state_ = State::Text;
  std::uint8_t code_ = 0;
  std::array<std::uint8_t, kMaxParameters> params_{};
  std::size_t taken_ = 0, wanted_ = 0;
  std::uint32_t skip_ = 0;  // bytes of data to pass over unseen
  // The bit image being received.
  int image_cpi_ = 0, image_needles_ = 0, image_npi_ = 0, column_bytes_ = 0;
  std::uint32_t columns_left_ = 0;
  std::array<std::uint8_t, 3> column_{};
  int column_taken_ = 0;
};

}  // namespace pc
