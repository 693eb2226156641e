// The run's outputs never write over its inputs, nor over each other: a
// --record or --trace-ports that leads to the --input WAV, the --script
// file or the other output, however the name is written, is refused before
// anything is read or written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "e2e/run.h"

namespace {

// A second of a mono 16-bit WAV at 44.1 kHz, all silence.
std::string small_wav() {
  // Lowest byte first, as RIFF stores its numbers; the cast keeps only the low 8 bits of each
  // shift, so le(16, 4) gives the bytes 16, 0, 0, 0.
  auto le = [](std::uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i));
    return s;
  };
  // 44100 frames of 2 bytes make 88200. The RIFF size adds the 36 header bytes that follow that
  // field, giving 88236.
  const std::uint32_t data = 2 * 44100;
  return "RIFF" + le(36 + data, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(44100, 4) +
         le(2 * 44100, 4) + le(2, 2) + le(16, 2) + "data" + le(data, 4) + std::string(data, '\0');
}

// A file that cannot be opened reads as empty, so an input that was deleted fails the comparison
// just as a changed one does.
std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Top level only: a file made inside sub would not be listed.
std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.insert(e.path().filename().string());
  return names;
}

TEST(Outputs, AnOutputThatIsAnInputOrTheOtherOutputIsRefused) {
  const std::string script = "wait 100\n";
  // In the last case out.wav does not exist yet, so the two spellings can be matched only by where
  // they lead, not by comparing existing files.
  const struct Case {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--input", "in.wav", "--record", "in.wav"}, "--record in.wav is the --input file"},
      {{"--input", "in.wav", "--record", "sub/../in.wav"},
       "--record sub/../in.wav is the --input file"},
      {{"--input", "./in.wav", "--trace-ports", "twin.wav"},
       "--trace-ports twin.wav is the --input file"},
      {{"--trace-ports", "script.txt"}, "--trace-ports script.txt is the --script file"},
      {{"--record", "out.wav", "--trace-ports", "sub/../out.wav"},
       "--record and --trace-ports name one file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    e2e::TempDir dir;
    dir.write("in.wav", small_wav());
    dir.write("script.txt", script);
    // sub has to exist for sub/../in.wav to resolve to in.wav.
    std::filesystem::create_directory(dir.file("sub"));
    // A hard link shares the WAV's inode under an unrelated name, so tidying up the path cannot
    // reveal the match; only the file's identity can.
    ASSERT_EQ(::link(dir.file("in.wav").c_str(), dir.file("twin.wav").c_str()), 0);
    std::vector<std::string> args{"--headless", "--script", "script.txt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    e2e::RunOptions o;
    o.dir = dir.path();
    const e2e::RunResult r = e2e::run(args, o);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "");
    // Position 0 means the message opens the error output; the single newline checked next rules
    // out usage text after it.
    EXPECT_EQ(r.err.find("sonovia: " + c.says), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(read(dir.file("in.wav")), small_wav()) << "the input as it was";
    EXPECT_EQ(read(dir.file("script.txt")), script) << "the script as it was";
    EXPECT_EQ(names_in(dir.path()),
              (std::set<std::string>{"in.wav", "script.txt", "sub", "twin.wav"}))
        << "nothing written";
  }
}

}  // namespace
