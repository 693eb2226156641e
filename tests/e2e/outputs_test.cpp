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
#include "e2e/run_files.h"

namespace {

using e2e::names_in;
using e2e::small_wav;

TEST(Outputs, AnOutputThatIsAnInputOrTheOtherOutputIsRefused) {
  const std::string script = "wait 100\n";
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
    std::filesystem::create_directory(dir.file("sub"));
    ASSERT_EQ(::link(dir.file("in.wav").c_str(), dir.file("twin.wav").c_str()), 0);
    std::vector<std::string> args{"--headless", "--script", "script.txt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    e2e::RunOptions o;
    o.dir = dir.path();
    const e2e::RunResult r = e2e::run(args, o);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("sonovia: " + c.says), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(e2e::file_text(dir.file("in.wav")), small_wav()) << "the input as it was";
    EXPECT_EQ(e2e::file_text(dir.file("script.txt")), script) << "the script as it was";
    EXPECT_EQ(names_in(dir.path()),
              (std::set<std::string>{"in.wav", "script.txt", "sub", "twin.wav"}))
        << "nothing written";
  }
}

}  // namespace
