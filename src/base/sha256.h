// SHA-256 (FIPS 180-4): the digest that ties a companion file to the
// measurement file it was written with.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace base {

// The digest of bytes given in pieces of any size.
class Sha256 {
 public:
  using Digest = std::array<unsigned char, 32>;

  Sha256();
  void add(std::span<const unsigned char> bytes);
  // The digest of everything added; the object then starts again empty.
  Digest finish();

 private:
  void compress(const unsigned char* block);

  std::array<std::uint32_t, 8> state_;
  std::array<unsigned char, 64> pending_{};
  std::size_t pending_size_ = 0;
  std::uint64_t total_bytes_ = 0;
};

// The digest of `bytes` as 64 lowercase hex digits.
std::string sha256_hex(std::span<const unsigned char> bytes);

}  // namespace base
