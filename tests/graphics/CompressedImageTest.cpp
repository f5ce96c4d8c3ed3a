// Compressed image data: the runs of visible pixels of a context, row by row.
#include <gtest/gtest.h>

#include <vector>

#include "AM_MemoryContext.h"
#include "AM_ViewCompressedImageData.h"
#include "GraphicsTestSupport.h"
#include "LogCapture.h"

namespace compressed_image_test_cpp {
namespace {

namespace {

struct Stretch {
  int x, y, length;
  bool operator==(const Stretch&) const = default;
};

// Drops the pixel bytes, so comparisons built on this check position, length and order of the runs
// but not their colours.
std::vector<Stretch> runsOf(const AM_ViewCompressedImageData& data) {
  std::vector<Stretch> out;
  for (const auto& run : data.runs()) out.push_back({run->x, run->y, run->length});
  return out;
}

// A context lent a buffer of any width, as window back ends have.
class WideContext : public AM_MemoryContext {
 public:
  WideContext(int width, int height) : mPixels(std::size_t(width) * std::size_t(height) * 4, 0) {
    // The context works in memory that mPixels owns, so the vector must not be resized while the
    // context is in use. Its zero fill makes the pixels transparent until a test writes alpha.
    attachBuffer(mPixels.data(), width, width, height);
  }
  std::vector<std::uint8_t> mPixels;
};

}  // namespace

TEST(CompressedImage, RunsOfVisiblePixels) {
  struct Case {
    const char* what;
    std::vector<std::vector<int>> alphas;  // rows
    std::vector<Stretch> runs;
  };
  // An alpha of 1 is already visible. In the two-row case the visible pixels are neighbours in
  // memory, yet they must give two runs because a row's end closes a run.
  const Case cases[] = {
      {"a run inside the row", {{0, 255, 255, 0}}, {{1, 0, 2}}},
      {"a run reaching the row's end", {{0, 0, 255, 255}}, {{2, 0, 2}}},
      {"two runs of one pixel", {{255, 0, 255}}, {{0, 0, 1}, {2, 0, 1}}},
      {"two rows, never a run across them", {{0, 0, 1}, {1, 0, 0}}, {{2, 0, 1}, {0, 1, 1}}},
      {"nothing visible", {{0, 0}, {0, 0}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AM_MemoryContext context(int(c.alphas[0].size()), int(c.alphas.size()));
    for (std::size_t y = 0; y < c.alphas.size(); ++y)
      for (std::size_t x = 0; x < c.alphas[y].size(); ++x)
        trx_test::setPixel(context, int(x), int(y), {1, 2, 3, c.alphas[y][x]});
    // A new object per case is needed because compress adds to the runs already held.
    AM_ViewCompressedImageData data;
    data.compress(context);
    EXPECT_TRUE(data.isCompressed());
    EXPECT_EQ(runsOf(data), c.runs);
  }
}

TEST(CompressedImage, RunsHoldRedGreenBlueAlphaAndAccumulate) {
  AM_MemoryContext context(3, 1);
  trx_test::setPixel(context, 1, 0, {10, 20, 30, 40});  // blue, green, red, alpha in memory
  AM_ViewCompressedImageData data;
  data.compress(context);
  ASSERT_EQ(data.runs().size(), 1u);
  const std::uint8_t* bytes = data.runs()[0]->data.get();
  // Red and blue change places on the way into a run: memory order 10, 20, 30, 40 is stored as 30,
  // 20, 10, 40.
  EXPECT_EQ(std::vector<int>(bytes, bytes + 4), (std::vector<int>{30, 20, 10, 40}));
  data.compress(context);  // earlier runs stay
  EXPECT_EQ(data.runs().size(), 2u);
  data.clear();
  EXPECT_TRUE(data.runs().empty());
  EXPECT_FALSE(data.isCompressed());

  AM_MemoryContext empty;
  data.compress(empty);
  EXPECT_TRUE(data.runs().empty());
}

TEST(CompressedImage, RowsLongerThanARunHoldSplitIntoRuns) {
  // A visible row of 70,000 pixels (wider than a memory context may be): runs of 65,535 and
  // 4,465 pixels, nothing lost.
  WideContext context(70000, 2);
  // Setting just the alpha byte, at offset 3 of each pixel, shows that black pixels count as
  // visible. The second row stays transparent and adds no run.
  for (int x = 0; x < 70000; ++x) context.mPixels[std::size_t(x) * 4 + 3] = 255;
  AM_ViewCompressedImageData data;
  data.compress(context);
  EXPECT_EQ(runsOf(data), (std::vector<Stretch>{{0, 0, 65535}, {65535, 0, 4465}}));
}

TEST(CompressedImage, AnEmptyRunIsReported) {
  trx_test::LogCapture log;
  const std::uint32_t word = 0xFF000000u;
  // The pixel pointer is valid, so the length of 0 alone causes the report, and the run is left
  // without data.
  AM_ViewPixelRun run(0, 0, &word, 0);
  EXPECT_TRUE(log.contains("error: AM_ViewPixelRun::AM_ViewPixelRun -> dataLengthInPixels == 0"));
  EXPECT_EQ(run.data, nullptr);
}

}  // namespace
}  // namespace compressed_image_test_cpp
