// With 30000 bytes of free heap or less the readouts draw nothing, while
// the chip still gets what the command set.
#include "app/level.h"
#include "app/tone.h"
#include "fm/fmdrv.h"
#include "pc/dos/alloc.h"
#include "shell_fixture.h"

namespace {

class LowHeap : public test::Shell {
 protected:
  // Takes the free heap down to `left` bytes, or just below where the
  // heap's 16-byte units do not meet it.
  void leave(unsigned long left) {
    block_ = pc::farmalloc(pc::coreleft() - left - pc::kHeapHeaderBytes);
    ASSERT_NE(block_, nullptr);
    ASSERT_LE(pc::coreleft(), left);
    ASSERT_GT(pc::coreleft(), left - pc::kHeapAlignment);
  }
  ~LowHeap() override { pc::farfree(block_); }
  void* block_ = nullptr;
};

TEST_F(LowHeap, LevelIsSetButTheAttenuationWindowStaysShut) {
  leave(30000);
  const std::vector<std::uint8_t> before(machine().screen().pixels(),
                                         machine().screen().pixels() + 640 * 480);
  app::leveld();
  EXPECT_EQ(app::test.carScalOut & 0x3F, 1);
  EXPECT_EQ(app::frame5->v.sframe.mapped, 0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), machine().screen().pixels()));
}

TEST_F(LowHeap, ToneSwitchesOnButTheFrequencyWindowStaysShut) {
  leave(30000);
  app::aan();
  EXPECT_NE(fm::FMRegs.fnumhikb[0] & 0x20, 0);
  EXPECT_EQ(app::discolor, 12);
  EXPECT_EQ(app::frame3->v.sframe.mapped, 0);
}

TEST_F(LowHeap, AUnitMoreIsEnough) {
  leave(30000 + pc::kHeapAlignment);
  ASSERT_GT(pc::coreleft(), 30000u);
  app::aan();
  EXPECT_EQ(app::frame3->v.sframe.mapped, 1);
}

}  // namespace
