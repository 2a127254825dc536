/*
 * Pins the exact sequence of Random's draws from state zero, so any change to the multiplier, the
 * increment or the high-word scaling fails here.
 */
#include "util/random.h"

#include <gtest/gtest.h>

namespace zun {
namespace {

TEST(RandomTest, FirstDigitsFromStateZero) {
  // state' = state * 134775813 + 1 (mod 2^32); digit = (state' * 10) >> 32.
  //   1                                  -> 10 >> 32          = 0
  //   134775814                          -> 1347758140 >> 32  = 0
  //   134775814 * 134775813 + 1 = 3698175007 (mod 2^32) -> 36981750070 >> 32 = 8
  //   3698175007 * 134775813 + 1 = 870078620  -> 8700786200 >> 32  = 2
  //   870078620 * 134775813 + 1 = 1172187917  -> 11721879170 >> 32 = 2
  //   1172187917 * 134775813 + 1 = 2884733762 -> 28847337620 >> 32 = 6
  Random r;
  const uint32_t expected_states[] = {1u,         134775814u,  3698175007u,
                                      870078620u, 1172187917u, 2884733762u};
  const uint32_t expected_digits[] = {0, 0, 8, 2, 2, 6};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(r.Below(10), expected_digits[i]) << "draw " << i;
    EXPECT_EQ(r.state(), expected_states[i]) << "draw " << i;
  }
}

// The state steps the same way whatever the bound is; only the scaling of the result depends on
// it.
TEST(RandomTest, DrawScalesByTheBound) {
  Random r;
  r.Below(10);
  r.Below(10);
  // From state 134775814 the next state is 3698175007 whatever the bound.
  EXPECT_EQ(r.Below(0xFFFFFFFFu), 3698175006u);
  Random s;
  // A bound of zero always yields 0, but the draw still advances the state, here from 0 to 1.
  EXPECT_EQ(s.Below(0), 0u);
  EXPECT_EQ(s.state(), 1u);
}

}  // namespace
}  // namespace zun
