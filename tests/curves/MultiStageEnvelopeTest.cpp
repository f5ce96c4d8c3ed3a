// The multi-stage envelope block and its point operations: the new block as Python's struct
// reads it, blocks of every length and hostile counts, the segment's control points, insert,
// remove, the transforms and the hit tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "AM_MultiStageEnvelope.h"
#include "RunCommand.h"

namespace multi_stage_envelope_test_cpp {
namespace {

namespace {

MultiStageEnvelope withPoints(std::initializer_list<std::pair<float, float>> points) {
  MultiStageEnvelope e;
  clearMultiStageEnvelope(e);
  e.numSegments = std::int32_t(points.size()) - 1;
  std::int32_t i = 0;
  for (auto [x, y] : points) e.points[i++] = MultiStagePoint{x, y, 0.0f, 0.0f};
  return e;
}

}  // namespace

TEST(MultiStageEnvelope, ANewBlockIsWhatPythonsStructReads) {
  const MultiStageEnvelope e = newMultiStageEnvelope();
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("trx-msenv-" + std::to_string(::getpid()) + ".bin");
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(&e), sizeof e);
  const auto result = trx_test::runPython(
      "import struct, sys\n"
      "b = open(sys.argv[1], 'rb').read()\n"
      "assert len(b) == 560\n"
      "r0, n, ls, le, mode = struct.unpack_from('<IiiiI', b, 0)\n"
      "assert (r0, n, ls, le, mode) == (0, 16, 4, 12, 0), (r0, n, ls, le, mode)\n"
      "assert b[20:32] == bytes(12)\n"
      "for i in range(32):\n"
      "    x, y, h, v = struct.unpack_from('<4f', b, 32 + 16 * i)\n"
      "    assert (x, y, h) == (i, 0, 0) and abs(v + 0.3) < 1e-7, (i, x, y, h, v)\n"
      "assert b[32 + 16 * 32:] == bytes(16)\n",
      {file.string()});
  std::filesystem::remove(file);
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST(MultiStageEnvelope, BlocksAreReadWithinTheRecordAndTheirCountsHeld) {
  // A valid block of random points read and written back is the same 560 bytes.
  std::mt19937 random(5);
  std::vector<unsigned char> bytes(560);
  for (auto& b : bytes) b = (unsigned char)random();
  const std::int32_t counts[3] = {20, 3, 17};
  std::memcpy(&bytes[4], counts, sizeof counts);
  MultiStageEnvelope e = newMultiStageEnvelope();
  ASSERT_TRUE(e.readFrom(bytes.data(), bytes.size()));
  EXPECT_EQ(std::memcmp(&e, bytes.data(), 560), 0);

  struct Case {
    const char* what;
    std::int32_t segments, start, end;
    std::int32_t heldSegments, heldStart, heldEnd;
  } cases[] = {
      {"40 segments, loop 50 .. -3", 40, 50, -3, 32, 0, 0},
      {"no segments", 0, 0, 0, 1, 0, 0},
      {"negative count", -7, 2, 1, 1, 1, 1},
      {"loop past the end", 4, 3, 9, 4, 3, 4},
      {"start after end", 10, 8, 2, 10, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::int32_t words[3] = {c.segments, c.start, c.end};
    std::memcpy(&bytes[4], words, sizeof words);
    MultiStageEnvelope h;
    h.readFrom(bytes.data(), bytes.size());
    EXPECT_EQ(h.numSegments, c.heldSegments);
    EXPECT_EQ(h.loopStart, c.heldStart);
    EXPECT_EQ(h.loopEnd, c.heldEnd);
    // Every operation stays within the records (ASan watches).
    insertPoint(h, 200.0f, 0.5f);
    removePoint(h, h.numSegments);
    transformEnvelope(h, MultiStageTransform::kEvenSpacing);
    hitTestSegment(h, MultiStageView{}, {0.5f, 0.5f});
  }
  // A larger parameter gives no more than 560 bytes; a shorter one only its own.
  std::vector<unsigned char> large(4096, 0xEE);
  std::memcpy(large.data(), bytes.data(), 560);
  MultiStageEnvelope l;
  l.readFrom(large.data(), large.size());
  EXPECT_EQ(std::memcmp(&l.points[32], &bytes[32 + 16 * 32], 16), 0);
  MultiStageEnvelope s = newMultiStageEnvelope();
  const std::int32_t two[2] = {0, 2};
  s.readFrom(two, sizeof two);
  EXPECT_EQ(s.numSegments, 2);
  EXPECT_EQ(s.loopEnd, 2);  // 12 held to the 2 segments
  EXPECT_EQ(s.points[1].x, 1.0f);
}

TEST(MultiStageEnvelope, TheCurvaturesPlaceTheControlPoints) {
  struct Case {
    const char* what;
    float h, v;
    AM_CurvePoint c1, c2;
  } cases[] = {
      {"v = -1: both at the early corner", 0.0f, -1.0f, {0, 1}, {0, 1}},
      {"v = 1: both at the late corner", 0.0f, 1.0f, {1, 0}, {1, 0}},
      {"h = 1: steep at both ends", 1.0f, 0.0f, {0, 1}, {1, 0}},
      {"h = -1: flat at both ends", -1.0f, 0.0f, {1, 0}, {0, 1}},
      {"h = 0.5, v = -0.5 follows v", 0.5f, -0.5f, {0.166665f, 0.666665f}, {0.333335f, 0.833335f}},
      {"straight", 0.0f, 0.0f, {0.33333f, 0.33333f}, {0.66667f, 0.66667f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AM_CurvePoint c1{}, c2{};
    segmentControlPoints({0, 0}, c.h, c.v, {1, 1}, c1, c2);
    EXPECT_NEAR(c1.x, c.c1.x, 1e-5f);
    EXPECT_NEAR(c1.y, c.c1.y, 1e-5f);
    EXPECT_NEAR(c2.x, c.c2.x, 1e-5f);
    EXPECT_NEAR(c2.y, c.c2.y, 1e-5f);
  }
  // The polynomial runs from the start to the end; a straight one passes the middle.
  SegmentCurve curve{};
  computeSegmentCurveCoefficients({2, 0.2f, 0, 0}, {6, 0.6f, 0, 0}, curve);
  EXPECT_NEAR(curve.xAt(0), 2.0f, 1e-5f);
  EXPECT_NEAR(curve.yAt(1), 0.6f, 1e-5f);
  EXPECT_NEAR(curve.xAt(0.5f), 4.0f, 1e-3f);
  EXPECT_NEAR(curve.yAt(0.5f), 0.4f, 1e-3f);
}

TEST(MultiStageEnvelope, InsertAndRemoveKeepTheLoopOnItsPoints) {
  {
    MultiStageEnvelope e = newMultiStageEnvelope();
    std::int32_t at = -1;
    ASSERT_TRUE(insertPoint(e, 200.0f, 3.0f, &at));
    EXPECT_EQ(at, 17);
    EXPECT_EQ(e.points[17].x, 128.0f);
    EXPECT_EQ(e.points[17].y, 1.0f);
    EXPECT_EQ(e.points[17].vertical, -0.3f);  // the left neighbour's curvatures
    EXPECT_EQ(e.numSegments, 17);
    EXPECT_EQ(e.loopStart, 4);
    EXPECT_EQ(e.loopEnd, 12);
  }
  {
    MultiStageEnvelope e = newMultiStageEnvelope();
    e.loopStart = 1;
    std::int32_t at = -1;
    ASSERT_TRUE(insertPoint(e, 0.5f, 0.25f, &at));
    EXPECT_EQ(at, 1);
    EXPECT_EQ(e.points[1].x, 0.5f);
    EXPECT_EQ(e.points[2].x, 1.0f);
    EXPECT_EQ(e.loopStart, 2);
    EXPECT_EQ(e.loopEnd, 13);
  }
  {
    // 32 segments: no room.
    MultiStageEnvelope e = newMultiStageEnvelope();
    e.numSegments = 32;
    e.loopEnd = 32;
    EXPECT_FALSE(insertPoint(e, 5.0f, 0.5f));
    EXPECT_EQ(e.numSegments, 32);
  }
  {
    // The loop-start point removed: the start stays on its index (the next point), the end
    // moves down.
    MultiStageEnvelope e = newMultiStageEnvelope();
    ASSERT_TRUE(removePoint(e, 4));
    EXPECT_EQ(e.loopStart, 4);
    EXPECT_EQ(e.loopEnd, 11);
    EXPECT_EQ(e.numSegments, 15);
    EXPECT_EQ(e.points[4].x, 5.0f);
    EXPECT_EQ(e.points[16].x, 4.0f);  // the removed record behind the last point
    EXPECT_FALSE(removePoint(e, 0));
    EXPECT_FALSE(removePoint(e, 16));
  }
  {
    // Removing the loop-end point of a loop of one point keeps start <= end.
    MultiStageEnvelope e = newMultiStageEnvelope();
    e.loopStart = e.loopEnd = 6;
    ASSERT_TRUE(removePoint(e, 6));
    EXPECT_EQ(e.loopEnd, 5);
    EXPECT_EQ(e.loopStart, 5);
  }
}

TEST(MultiStageEnvelope, TheTransformsMoveThePoints) {
  MultiStageEnvelope e = withPoints({{0, 0}, {1.2f, 0.5f}, {2.9f, 0.26f}});
  e.setMode(0, 3, 12);
  ASSERT_TRUE(transformEnvelope(e, MultiStageTransform::kQuantise));
  EXPECT_NEAR(e.points[1].x, 1.33333f, 1e-4f);
  EXPECT_EQ(e.points[1].y, 0.5f);
  EXPECT_NEAR(e.points[2].x, 3.0f, 1e-6f);
  EXPECT_NEAR(e.points[2].y, 0.25f, 1e-6f);

  MultiStageEnvelope one = withPoints({{0, 0}, {5, 1}});
  EXPECT_FALSE(transformEnvelope(one, MultiStageTransform::kEvenSpacing));
  EXPECT_EQ(one.points[1].x, 5.0f);
  ASSERT_TRUE(transformEnvelope(one, MultiStageTransform::kUnitSpacing));
  EXPECT_EQ(one.points[1].x, 1.0f);

  MultiStageEnvelope three = withPoints({{0, 0}, {1, 1}, {2, 0}, {9, 0.5f}});
  ASSERT_TRUE(transformEnvelope(three, MultiStageTransform::kEvenSpacing));
  EXPECT_EQ(three.points[1].x, 3.0f);
  EXPECT_EQ(three.points[3].x, 9.0f);
  ASSERT_TRUE(transformEnvelope(three, MultiStageTransform::kUpsideDown));
  EXPECT_EQ(three.points[1].y, 0.0f);
  three.points[3].x = 65.0f;
  EXPECT_FALSE(transformEnvelope(three, MultiStageTransform::kDoubleSize));
  // Out of order (a hostile block): a middle point past half the range refuses it too.
  MultiStageEnvelope unordered = three;
  unordered.points[3].x = 0.0f;
  unordered.points[2].x = 91.0f;
  EXPECT_FALSE(transformEnvelope(unordered, MultiStageTransform::kDoubleSize));
  EXPECT_EQ(unordered.points[2].x, 91.0f);
  ASSERT_TRUE(transformEnvelope(three, MultiStageTransform::kHalfSize));
  EXPECT_EQ(three.points[3].x, 32.5f);
}

TEST(MultiStageEnvelope, HitTestsFindPointsAndTheSegmentUnderTheMouse) {
  // 100 x 100 pixels at (10, 10) showing units 0 .. 4.
  const MultiStageView view{10, 10, 100, 100, 0, 4};
  const MultiStageEnvelope e = withPoints({{0, 0}, {2, 1}, {4, 0}});
  AM_CurvePoint grab{};
  EXPECT_EQ(hitTestPoint(e, view, {63, 13}, &grab), 1);  // (60, 10), 3 and 3 away
  EXPECT_EQ(grab.x, -3.0f);
  EXPECT_EQ(grab.y, -3.0f);
  EXPECT_EQ(hitTestPoint(e, view, {66, 14}), 1);   // 36 + 16 = 52: in reach
  EXPECT_EQ(hitTestPoint(e, view, {66, 15}), -1);  // 36 + 25 = 61: out of reach
  // The straight first segment from (10, 110) to (60, 10): its middle (35, 60) hits, a point
  // beside it does not; right of the last point nothing.
  EXPECT_EQ(hitTestSegment(e, view, {35, 60}), 0);
  EXPECT_EQ(hitTestSegment(e, view, {35, 95}), -1);
  EXPECT_EQ(hitTestSegment(e, view, {85, 60}), 1);
  EXPECT_EQ(hitTestSegment(e, view, {130, 100}), -1);
}

}  // namespace
}  // namespace multi_stage_envelope_test_cpp
