/*
 * Checks the byte size and the signedness flag that the library's tables hold for type codes 0 to
 * 6.
 */
#include <gtest/gtest.h>

#include "contscalararray.h"

TEST(ScalarTypes, SizesAndSignedness) {
  const uint32_t sizes[] = {4, 1, 1, 2, 2, 4, 4};
  const uint32_t signedness[] = {1, 1, 0, 1, 0, 1, 0};
  for (uint32_t t = 0; t < 7; ++t) {
    EXPECT_EQ(typesize[t], sizes[t]) << t;
    EXPECT_EQ(typesigned[t], signedness[t]) << t;
  }
}
