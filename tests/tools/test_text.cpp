#include <gtest/gtest.h>
#include "paxText.h"
TEST(Text, LenA) { EXPECT_EQ(pax::LenA("中文ab"), 6); }
