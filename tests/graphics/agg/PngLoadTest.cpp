// PNG graphics of the back end: every colour type decoded to the tabled premultiplied pixels,
// broken and hostile files failing cleanly, the shared pixmap cache, the screen gamma, the scaled
// copies.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AM_AGG_Context.h"
#include "AM_AGG_Graphic.h"
#include "AM_GraphicsRegistry.h"
#include "AM_PixmapCache.h"
#include "AggTestSupport.h"
#include "GraphicsTestSupport.h"
#include "LogCapture.h"
#include "TempFolder.h"
#include "ThreadCpuClock.h"

namespace png_load_test_cpp {
namespace {

namespace {

using trx_test::Pixel;

Pixel mapPixel(const AM_PixelMap& map, int x, int y) {
  const std::uint8_t* p = map.row(y) + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

std::unique_ptr<AM_AGG_Graphic> graphicOf(const std::filesystem::path& path,
                                          AM_IGraphicsRegistry* registry = nullptr) {
  return std::make_unique<AM_AGG_Graphic>(registry, path, path.filename().c_str(), 0);
}

}  // namespace

TEST(PngLoad, EveryColourTypeDecodesToPremultipliedBgra) {
  struct Case {
    const char* file;
    int width, height;
    bool transparent;
    std::vector<Pixel> pixels;  // row by row, (b, g, r, a)
  };
  const Case cases[] = {
      {"rgba.png",
       2,
       2,
       true,
       {{0, 0, 255, 255}, {0, 128, 0, 128}, {0, 0, 0, 0}, {30, 20, 10, 255}}},
      {"rgb.png",
       2,
       2,
       false,
       {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}, {32, 64, 128, 255}}},
      {"palette_trns.png",
       2,
       2,
       true,
       {{0, 0, 255, 255}, {0, 128, 0, 128}, {0, 0, 0, 0}, {0, 0, 255, 255}}},
      {"palette.png", 2, 1, false, {{255, 0, 0, 255}, {0, 255, 0, 255}}},
      {"srgb_gama.png", 1, 1, false, {{192, 128, 64, 255}}},     // sRGB: no correction at 2.2
      {"gama_linear.png", 1, 1, false, {{224, 186, 136, 255}}},  // (c / 255)^(1 / 2.2)
      {"grey.png", 2, 1, false, {{0, 0, 0, 255}, {200, 200, 200, 255}}},
      {"grey_alpha.png", 2, 1, true, {{100, 100, 100, 255}, {39, 39, 39, 50}}},
      {"grey1.png",
       8,
       1,
       false,
       {{255, 255, 255, 255},
        {0, 0, 0, 255},
        {255, 255, 255, 255},
        {255, 255, 255, 255},
        {0, 0, 0, 255},
        {0, 0, 0, 255},
        {0, 0, 0, 255},
        {0, 0, 0, 255}}},
      {"grey16.png", 2, 1, false, {{255, 255, 255, 255}, {18, 18, 18, 255}}},
      {"rgb16.png", 2, 1, false, {{0, 128, 255, 255}, {0, 171, 18, 255}}},
      {"rgba16.png", 1, 1, true, {{64, 0, 128, 128}}},
      {"grey_trns.png", 2, 1, true, {{0, 0, 0, 0}, {9, 9, 9, 255}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    trx_test::LogCapture log;
    auto graphic = graphicOf(trx_test::fixture(c.file));
    ASSERT_FALSE(graphic->ensureLoaded()) << log.text();
    const AM_PixelMap* map = graphic->pixelMap();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->width(), c.width);
    ASSERT_EQ(map->height(), c.height);
    EXPECT_EQ(graphic->getWidth(), float(c.width));
    EXPECT_EQ(graphic->hasAlpha(), c.transparent);
    for (int i = 0; i < c.width * c.height; ++i) {
      const Pixel p = mapPixel(*map, i % c.width, i / c.width), e = c.pixels[std::size_t(i)];
      EXPECT_NEAR(p.b, e.b, 1) << "pixel " << i;
      EXPECT_NEAR(p.g, e.g, 1) << "pixel " << i;
      EXPECT_NEAR(p.r, e.r, 1) << "pixel " << i;
      EXPECT_EQ(p.a, e.a) << "pixel " << i;
    }
  }
  // Interlaced (Adam7) 8 x 8: pixel (x, y) is (32 x, 32 y, 16 (x + y)) in RGB.
  auto interlaced = graphicOf(trx_test::fixture("interlaced.png"));
  ASSERT_FALSE(interlaced->ensureLoaded());
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(mapPixel(*interlaced->pixelMap(), x, y), (Pixel{16 * (x + y), 32 * y, 32 * x, 255}))
          << x << "," << y;
}

TEST(PngLoad, BrokenFilesFailCleanlyAndAreTriedAgain) {
  trx_test::TempFolder folder("png-broken");
  std::filesystem::create_directories(folder / "folder.png");
  struct Case {
    std::filesystem::path path;
    const char* logged;
  };
  const Case cases[] = {
      {trx_test::fixture("truncated.png"), "problem reading '"},
      {trx_test::fixture("corrupt.png"), "problem reading '"},
      {trx_test::fixture("not_a_png.png"), "problem reading '"},
      {folder / "missing.png", "Can't open '"},
      {folder / "folder.png", "Can't open '"},
  };
  const std::int32_t entries = AM_PixmapCache::entryCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    trx_test::LogCapture log;
    auto graphic = graphicOf(c.path);
    EXPECT_TRUE(graphic->ensureLoaded());
    EXPECT_TRUE(graphic->loadFailed());
    EXPECT_FALSE(graphic->isLoaded());
    EXPECT_TRUE(log.contains(std::string(c.logged) + c.path.string() + "'")) << log.text();
    EXPECT_EQ(graphic->getWidth(), 256.0f);  // the stored size
    // Painting draws nothing and says why.
    AM_AGG_Context context(16, 16);
    log.clear();
    graphic->paint(&context, {0, 0, 16, 16}, 0.0f);
    EXPECT_DOUBLE_EQ(trx_test::coveredArea(context), 0.0);
    EXPECT_TRUE(log.contains("Graphic is NULL"));
    EXPECT_EQ(AM_PixmapCache::entryCount(), entries);
  }
  // A failed file that appears later loads on the next try.
  const std::filesystem::path late = folder / "late.png";
  auto graphic = graphicOf(late);
  EXPECT_TRUE(graphic->ensureLoaded());
  std::filesystem::copy_file(trx_test::fixture("rgb.png"), late);
  EXPECT_FALSE(graphic->ensureLoaded());
  EXPECT_TRUE(graphic->isLoaded());
}

TEST(PngLoad, HostileFilesOfMegabytesFailOrLoadWithinTheLimits) {
  trx_test::TempFolder folder("png-hostile");
  std::string junk(6 * 1024 * 1024, '\0');
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = char((i * 2654435761u) >> 13);
  std::string zeros(64 * 1024 * 1024, '\0');
  struct Case {
    const char* what;
    std::string bytes;
    bool loads;
  };
  const Case cases[] = {
      // 6 MB of noise after the signature: fails.
      {"noise", std::string("\x89PNG\r\n\x1a\n", 8) + junk, false},
      // A header of 100000 x 100000 pixels: refused before any image data is read.
      {"sides beyond the limit",
       trx_test::pngHeader(100000, 100000, 8, 6) + trx_test::pngChunk("IDAT", junk), false},
      // 20000 x 20000 grey pixels (400 M) whose 64 MB of zero rows compress to kilobytes: the
      // area is refused, nothing is inflated.
      {"area beyond the limit",
       trx_test::pngHeader(20000, 20000, 8, 0) +
           trx_test::pngChunk("IDAT", trx_test::compressed(zeros)) + trx_test::pngChunk("IEND", ""),
       false},
      // A valid 1000 x 1000 image behind a 12 MB text chunk: the chunk is skipped, the image
      // loads.
      {"oversized text chunk",
       trx_test::pngHeader(1000, 1000, 8, 0) +
           trx_test::pngChunk(
               "tEXt", "Comment" + std::string(1, '\0') + std::string(12 * 1024 * 1024, 'x')) +
           trx_test::pngChunk("IDAT", trx_test::compressed(std::string(1001 * 1000, '\0'))) +
           trx_test::pngChunk("IEND", ""),
       true},
      // Image data of 6 MB noise after a good header: a decoding error.
      {"noise as image data",
       trx_test::pngHeader(512, 512, 8, 2) + trx_test::pngChunk("IDAT", junk) +
           trx_test::pngChunk("IEND", ""),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path path = folder / "hostile.png";
    trx_test::writeFile(path, c.bytes);
    trx_test::LogCapture log;
    auto graphic = graphicOf(path);
    const auto start = trx_test::ThreadCpuClock::now();
    EXPECT_EQ(graphic->ensureLoaded(), !c.loads);
    // Under the sanitizers too a hostile file is read in well under this.
    EXPECT_LT(trx_test::ThreadCpuClock::now() - start, std::chrono::seconds(20));
    if (c.loads) {
      ASSERT_NE(graphic->pixelMap(), nullptr);
      EXPECT_EQ(graphic->pixelMap()->width(), 1000);
      EXPECT_EQ(mapPixel(*graphic->pixelMap(), 999, 999), (Pixel{0, 0, 0, 255}));
    } else {
      EXPECT_TRUE(log.contains("problem reading '")) << log.text();
      EXPECT_EQ(graphic->pixelMap(), nullptr);
    }
    graphic.reset();
    std::filesystem::remove(path);
  }
}

TEST(PngLoad, GraphicsOfOneFileShareOnePixelMap) {
  const std::int32_t entries = AM_PixmapCache::entryCount();
  auto first = graphicOf(trx_test::fixture("rgb.png"));
  auto second = graphicOf(trx_test::fixture("rgb.png"));
  auto other = graphicOf(trx_test::fixture("grey.png"));
  ASSERT_FALSE(first->ensureLoaded());
  ASSERT_FALSE(second->ensureLoaded());
  ASSERT_FALSE(other->ensureLoaded());
  ASSERT_EQ(first->pixelMap(), second->pixelMap());
  EXPECT_NE(first->pixelMap(), other->pixelMap());
  EXPECT_EQ(AM_PixmapCache::referenceCount(first->pixelMap()), 2);
  EXPECT_EQ(AM_PixmapCache::entryCount(), entries + 2);

  const AM_PixelMap* shared = second->pixelMap();
  first->releasePixmap();
  EXPECT_FALSE(first->isLoaded());
  EXPECT_EQ(AM_PixmapCache::referenceCount(shared), 1);
  EXPECT_EQ(mapPixel(*second->pixelMap(), 0, 0), (Pixel{0, 0, 255, 255}));  // still there
  second.reset();  // the destructor gives it back: freed (LeakSanitizer checks the rest)
  EXPECT_EQ(AM_PixmapCache::referenceCount(shared), 0);
  EXPECT_EQ(AM_PixmapCache::entryCount(), entries + 1);
  other.reset();
  EXPECT_EQ(AM_PixmapCache::entryCount(), entries);

  // The same file name in another folder is another image.
  trx_test::TempFolder folder("png-share");
  std::filesystem::copy_file(trx_test::fixture("grey.png"), folder / "rgb.png");
  auto a = graphicOf(trx_test::fixture("rgb.png")), b = graphicOf(folder / "rgb.png");
  ASSERT_FALSE(a->ensureLoaded());
  ASSERT_FALSE(b->ensureLoaded());
  EXPECT_NE(a->pixelMap(), b->pixelMap());
}

TEST(PngLoad, ScreenGammaFollowsTheEditorsGammaIndex) {
  struct Case {
    std::int32_t index;
    float gamma;
  };
  const Case cases[] = {{0, 2.6f}, {1, 2.4f}, {2, 2.2f}, {3, 2.05f},
                        {4, 1.9f}, {5, 2.2f}, {-1, 2.2f}};
  for (const Case& c : cases) {
    AM_GraphicsRegistry registry;
    registry.setGraphicsGamma(c.index);
    AM_AGG_Graphic graphic(&registry, trx_test::fixture("rgb.png"), "rgb.png", 0);
    EXPECT_EQ(graphic.screenGamma(), c.gamma) << c.index;
  }
  AM_AGG_Graphic alone(nullptr, trx_test::fixture("rgb.png"), "rgb.png", 0);
  EXPECT_EQ(alone.screenGamma(), 2.2f);

  // A linear file comes out brighter for a screen of higher gamma (decoded once per file: the
  // cache holds the first decoding, so each gamma reads its own copy of the file).
  trx_test::TempFolder folder("png-gamma");
  std::filesystem::copy_file(trx_test::fixture("gama_linear.png"), folder / "a.png");
  std::filesystem::copy_file(trx_test::fixture("gama_linear.png"), folder / "b.png");
  AM_AGG_Graphic at19(nullptr, folder / "a.png", "a.png", 0),
      at26(nullptr, folder / "b.png", "b.png", 0);
  ASSERT_FALSE(at19.loadPng("test", 1.9f));
  ASSERT_FALSE(at26.loadPng("test", 2.6f));
  EXPECT_LT(mapPixel(*at19.pixelMap(), 0, 0).r, mapPixel(*at26.pixelMap(), 0, 0).r);
}

TEST(PngLoad, EditModeMarksOpaqueImagesTransparent) {
  trx_test::LogCapture log;
  AM_GraphicsRegistry registry;
  registry.setEditMode(true);
  AM_AGG_Graphic graphic(&registry, trx_test::fixture("rgb.png"), "rgb.png", 0);
  ASSERT_FALSE(graphic.ensureLoaded());
  EXPECT_TRUE(graphic.hasAlpha());
  EXPECT_TRUE(log.contains("overriding Alpha - rgb.png"));
}

TEST(PngLoad, ScaledCopiesPerWidthUpToSixteen) {
  trx_test::LogCapture log;
  AM_GraphicsRegistry registry;
  AM_AGG_Graphic graphic(&registry, trx_test::fixture("interlaced.png"), "interlaced.png", 0);
  AM_AGG_Context context(64, 64);
  graphic.paint(&context, {0, 0, 8, 8}, 0.0f);  // its own width: drawn directly
  EXPECT_EQ(graphic.scaledCopy(0), nullptr);
  EXPECT_EQ(trx_test::pixelAt(context, 7, 7), (Pixel{224, 224, 224, 255}));

  graphic.paint(&context, {0, 0, 16, 16}, 0.0f);
  ASSERT_NE(graphic.scaledCopy(0), nullptr);
  EXPECT_EQ(graphic.scaledCopy(0)->width(), 16);
  EXPECT_EQ(graphic.scaledCopy(0)->height(), 16);
  // The enlargement sits on the context: image point (6.75, 6.75) at pixel (13, 13).
  EXPECT_NEAR(trx_test::pixelAt(context, 13, 13).r, 200, 8);
  graphic.paint(&context, {0, 0, 16, 16}, 0.0f);  // the same width again: the same copy
  EXPECT_EQ(graphic.scaledCopy(1), nullptr);

  // 16 more widths (8 is drawn directly, 16 has its copy already).
  for (int width = 2; width <= 18; ++width) graphic.paint(&context, {0, 0, float(width), 4}, 0.0f);
  for (int i = 0; i < AM_AGG_Graphic::kScaledCopies; ++i) EXPECT_NE(graphic.scaledCopy(i), nullptr);
  EXPECT_FALSE(log.contains("no cache for"));
  log.clear();
  graphic.paint(&context, {0, 0, 30, 30}, 0.0f);  // a 17th width
  EXPECT_TRUE(log.contains("no cache for interlaced"));
  EXPECT_NEAR(trx_test::pixelAt(context, 26, 26).r, 210, 12);  // drawn all the same

  graphic.receive(nullptr, AM_AGG_Graphic::kMessageDropCopies, 0, nullptr);
  EXPECT_EQ(graphic.scaledCopy(0), nullptr);

  // Into a context of another back end the copy is composited.
  AM_MemoryContext memory(32, 32);
  graphic.paint(&memory, {0, 0, 8, 8}, 0.0f);
  EXPECT_EQ(trx_test::pixelAt(memory, 7, 7), (Pixel{224, 224, 224, 255}));
}

}  // namespace
}  // namespace png_load_test_cpp
