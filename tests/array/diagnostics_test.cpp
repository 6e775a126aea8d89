// Aligned scratch memory, the diagnostic print and the assertion report.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "contscalararray.h"
#include "reports.h"

namespace {

// Tests aligned allocation and two text outputs. An aligned block stores, in the four bytes just
// below the returned pointer, its distance back to the start of the raw block; the tests read that
// word and recompute the placement with alignedplace. The output tests run each call through
// printed(), which collects standard output and the debugger channel, and check what arrives
// there.
TEST(AlignedPlace, SmallestMultipleAboveTheDistanceWord) {
  struct row {
    uintptr_t block;
    size_t alignment;
    uintptr_t expected;
  };
  // The result lies strictly above block + 4, so the distance runs from 5 to alignment + 4. For k
  // + 12 the word would end at k + 16, itself a multiple of 16, yet the answer is k + 32, at
  // distance 20.
  const uintptr_t k = 0x10000;
  const row rows[] = {
      {k + 8, 16, k + 16},   // distance 8
      {k + 12, 16, k + 32},  // distance 20, the largest
      {k, 16, k + 16},       // distance 16
      {k + 11, 16, k + 16},  // distance 5, the smallest
      {k + 3, 1, k + 8},     // alignment 1: distance 5
      {k + 3, 4, k + 8},
      {k + 4, 4096, k + 4096},
  };
  for (const row& r : rows) EXPECT_EQ(alignedplace(r.block, r.alignment), r.expected) << r.block;
}

TEST(AlignedMalloc, AlignedBlocksWithTheirDistanceWord) {
  for (size_t alignment : {1, 2, 16, 64, 4096}) {
    for (size_t size : {0, 1, 64, 1000}) {
      auto* r = static_cast<unsigned char*>(alignedmalloc(size, alignment));
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(r) % alignment, 0u);
      uint32_t distance;
      // The word is copied out because r - 4 need not be aligned for a uint32_t when the alignment
      // is 1 or 2.
      std::memcpy(&distance, r - 4, 4);
      EXPECT_GE(distance, 5u);
      EXPECT_LE(distance, alignment + 4);
      EXPECT_EQ(alignedplace(reinterpret_cast<uintptr_t>(r) - distance, alignment),
                reinterpret_cast<uintptr_t>(r));
      std::memset(r, 0x77, size);  // the whole size is the caller's
      alignedfree(r);
    }
  }
}

TEST(AlignedMalloc, RefusesWhatItCannotPlace) {
  EXPECT_EQ(alignedmalloc(64, 0), nullptr);
  EXPECT_EQ(alignedmalloc(64, 3), nullptr);
  EXPECT_EQ(alignedmalloc(64, 24), nullptr);
  EXPECT_EQ(alignedmalloc(SIZE_MAX, 16), nullptr);
  // The sum would be SIZE_MAX + 1, which wraps to 0; it is the smallest size that overflows at
  // this alignment.
  EXPECT_EQ(alignedmalloc(SIZE_MAX - 19, 16), nullptr);  // size + 16 + 4 overflows
  alignedfree(nullptr);
}

// What one call sends to standard output and to the debugger channel.
template <typename F>
std::pair<std::string, std::vector<std::string>> printed(F call) {
  reportcapture capture;
  testing::internal::CaptureStdout();
  call();
  std::string out = testing::internal::GetCapturedStdout();
  return {out, capture.reports()};
}

TEST(DebugPrint, FormatsOnceAndWritesBothChannels) {
  auto [out, channel] = printed([] { debugprint("a%db%s", 5, "c"); });
  EXPECT_EQ(out, "a5bc");
  EXPECT_EQ(channel, std::vector<std::string>{"a5bc"});

  // A formatted text holding a format is not formatted again.
  std::tie(out, channel) = printed([] { debugprint("%s", "100%d %s%n"); });
  EXPECT_EQ(out, "100%d %s%n");
  EXPECT_EQ(channel, std::vector<std::string>{"100%d %s%n"});

  const char* none = nullptr;
  std::tie(out, channel) = printed([none] { debugprint(none); });
  EXPECT_EQ(out, "");
  EXPECT_TRUE(channel.empty());
}

TEST(DebugPrint, CutsTheTextToItsFirst1023Characters) {
  const std::string text(2000, 'x');
  // The lengths straddle the limit: 1022 and 1023 come out whole, 1024 loses one character.
  for (size_t length : {1022, 1023, 1024, 2000}) {
    auto [out, channel] = printed([&] { debugprint("%s", text.substr(0, length).c_str()); });
    const std::string expected(length < 1023 ? length : 1023, 'x');
    EXPECT_EQ(out, expected) << length;
    ASSERT_EQ(channel.size(), 1u);
    EXPECT_EQ(channel[0], expected);
  }
}

TEST(AssertFailed, OneReportLineThenBackToTheCaller) {
  auto [out, channel] = printed([] { assertfailed("..\\src\\contscalararray.cpp", 2119, "ret->type == arg0->type"); });
  const std::string line = "Assert Failed: ..\\src\\contscalararray.cpp,2119; expr: ret->type == arg0->type\n";
  EXPECT_EQ(out, line);
  EXPECT_EQ(channel, std::vector<std::string>{line});
  // Percent signs in the file name and the expression must come out as they are, so neither text
  // may be used as a format.
  std::tie(out, channel) = printed([] { assertfailed("f%s", -1, "%d"); });
  EXPECT_EQ(out, "Assert Failed: f%s,-1; expr: %d\n");
}

}  // namespace
