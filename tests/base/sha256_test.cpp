// SHA-256 against the standard's published examples, and lengths that end
// at each edge of the padding, whole and fed in pieces.
#include "base/sha256.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

namespace {

std::span<const unsigned char> bytes_of(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

std::string hex(const base::Sha256::Digest& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (const unsigned char b : digest) text += {kHex[b >> 4], kHex[b & 15]};
  return text;
}

struct Vector {
  std::string message;
  const char* digest;
};

// FIPS 180-4's examples (one block, two blocks, the long message), the
// empty message, and runs of 'a' that end just before, on and after the
// length field's place and a block's end (digests as coreutils' sha256sum
// gives them).
const Vector kVectors[] = {
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
     "nopqrsmnopqrstnopqrstu",
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
    {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
    {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
    {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
};

TEST(Sha256, GivesThePublishedDigests) {
  for (const Vector& v : kVectors)
    EXPECT_EQ(base::sha256_hex(bytes_of(v.message)), v.digest) << v.message.size() << " bytes";
}

TEST(Sha256, GivesTheSameDigestWhateverThePieces) {
  for (const Vector& v : kVectors) {
    const auto all = bytes_of(v.message);
    // Pieces of 1 to 130 bytes, in a pattern that crosses every place in a block.
    base::Sha256 sha;
    for (std::size_t at = 0, piece = 1; at < all.size(); at += piece, piece = piece % 130 + 1)
      sha.add(all.subspan(at, std::min(piece, all.size() - at)));
    EXPECT_EQ(hex(sha.finish()), v.digest) << v.message.size() << " bytes";
  }
}

TEST(Sha256, StartsAgainAfterADigest) {
  base::Sha256 sha;
  sha.add(bytes_of("something else"));
  sha.finish();
  sha.add(bytes_of("abc"));
  EXPECT_EQ(hex(sha.finish()), kVectors[0].digest);
}

}  // namespace
