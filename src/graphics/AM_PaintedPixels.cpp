/*
 * Captures the output of a drawing callback once and replays it by blending. Recording renders
 * into a scratch layer set up like the destination, cuts the painted pixels into vertical runs of
 * equal colour and joins equal runs of neighbouring columns. The geometry, clip and key of the
 * recording are stored beside the runs, and matches compares them with the present ones. Ask
 * matches before each replay: paintOver itself checks the geometry but neither the key nor the
 * clip.
 */
#include "AM_PaintedPixels.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "AM_BlendModes.h"

// The stride belongs to the geometry because the runs hold pixel indices built with it.
std::vector<float> AM_PaintedPixels::geometryOf(const AM_Context& d) const {
  return {float(d.width()), float(d.height()), float(d.stride()), d.getScale(),
          d.originX(),      d.originY(),       d.deviceOffsetX(), d.deviceOffsetY()};
}

// An empty geometry means that nothing was recorded. A recording that painted no pixel still
// matches, so an empty picture is not drawn again and again.
bool AM_PaintedPixels::matches(const AM_Context& destination, const std::vector<float>& key) const {
  const AM_Rect clip = destination.getClip();
  return !mGeometry.empty() && key == mKey && geometryOf(destination) == mGeometry &&
         clip.x == mClip.x && clip.y == mClip.y && clip.width == mClip.width &&
         clip.height == mClip.height;
}

// The old content goes first and the geometry is stored last, so that each early return leaves an
// object that matches nothing.
void AM_PaintedPixels::record(const AM_Context& destination, const std::vector<float>& key,
                              const std::function<void(AM_Context&)>& draw) {
  clear();
  if (!destination.buffer()) return;
  // Only needed while recording: a window-sized buffer is not kept between records.
  const auto scratch =
      std::make_unique<AM_MemoryContext>(destination.width(), destination.height());
  AM_MemoryContext& layer = *scratch;
  // A layer of another size could not stand in for the destination pixel by pixel.
  if (!layer.buffer() || layer.width() != destination.width() ||
      layer.height() != destination.height())
    return;
  layer.setScale(destination.getScale());
  layer.setOrigin(destination.originX(), destination.originY());
  layer.setDeviceOffset(destination.deviceOffsetX(), destination.deviceOffsetY());
  layer.setClip(destination.getClip());
  layer.setCompositeMode(kBlendNormal);
  draw(layer);
  const auto* pixels = reinterpret_cast<const std::uint8_t*>(layer.buffer());
  const auto stride = std::uint32_t(destination.stride());
  std::vector<std::size_t> columnStart;
  for (std::int32_t x = 0; x < layer.width(); ++x) {
    columnStart.push_back(mRuns.size());
    Run* open = nullptr;  // the run the pixel above belongs to
    for (std::int32_t y = 0; y < layer.height(); ++y) {
      std::uint32_t word;
      std::memcpy(&word, pixels + (std::size_t(y) * std::size_t(layer.stride()) + x) * 4, 4);
      if ((word >> 24) == 0) {  // not painted: the fillers paint a coverage of 1 or more
        // A gap ends the run, even if the same colour goes on below it.
        open = nullptr;
        continue;
      }
      ++mPixels;
      if (open && open->word == word) {
        ++open->count;
        continue;
      }
      // The index uses the destination's stride, not the layer's: with a stride of 100, row 2 and
      // column 5 give 205.
      mRuns.push_back({std::uint32_t(y) * stride + std::uint32_t(x), 1, word, 0});
      // Taken anew after each push_back, since growth of the vector may move the runs.
      open = &mRuns.back();
    }
  }
  // A closing entry, so that the last column has an end like the others.
  columnStart.push_back(mRuns.size());
  pairColumns(columnStart);
  mGeometry = geometryOf(destination);
  mClip = destination.getClip();
  mKey = key;
}

// Steps through two neighbouring columns like a merge, which relies on the runs of each column
// being in ascending order. Runs are joined only when they start in the same row and have the same
// length.
void AM_PaintedPixels::pairColumns(const std::vector<std::size_t>& columnStart) {
  for (std::size_t x = 0; x + 2 < columnStart.size(); ++x) {
    std::size_t i = columnStart[x], j = columnStart[x + 1];
    const std::size_t iEnd = columnStart[x + 1], jEnd = columnStart[x + 2];
    while (i < iEnd && j < jEnd) {
      Run& left = mRuns[i];
      Run& right = mRuns[j];
      if (left.count == 0 || left.right != 0) {  // taken by the column before, or paired
        ++i;
      } else if (right.first < left.first + 1) {
        ++j;
      } else if (right.first > left.first + 1) {
        ++i;
      } else {
        // Runs at 205 and 206, both 10 long, become one pair; with lengths 10 and 9 both stay
        // single. A count of 0 can mark the absorbed run because recorded runs have at least one
        // pixel, and a right word of 0 can mean no pair because painted words have a nonzero
        // alpha.
        if (right.count == left.count) {
          left.right = right.word;
          right.count = 0;
        }
        ++i;
        ++j;
      }
    }
  }
  // From here on columnStart no longer fits mRuns.
  mRuns.erase(std::remove_if(mRuns.begin(), mRuns.end(), [](const Run& r) { return r.count == 0; }),
              mRuns.end());
}

void AM_PaintedPixels::paintOver(AM_Context& destination) const {
  paintOver(destination, 0, destination.width());
}

void AM_PaintedPixels::paintOver(AM_Context& destination, std::int32_t firstColumn,
                                 std::int32_t endColumn) const {
  std::uint8_t* pixels = destination.buffer();
  // With another geometry the stored indices would point at wrong pixels or past the buffer, so
  // nothing is painted.
  if (!pixels || geometryOf(destination) != mGeometry) return;
  const std::size_t step = std::size_t(destination.stride()) * 4;
  const auto stride = std::uint32_t(destination.stride());
  const bool allColumns = firstColumn <= 0 && endColumn >= destination.width();
  // Two pixels side by side, and their bytes as 16-bit lanes: overWord on both at once.
  using Words2 = std::uint32_t __attribute__((vector_size(8)));
  using Lanes4 = std::uint16_t __attribute__((vector_size(8)));
  const auto paintColumn = [&](std::uint32_t first, std::uint32_t count, std::uint32_t word) {
    const std::uint32_t keep = 255u - (word >> 24);
    std::uint8_t* p = pixels + std::size_t(first) * 4;
    for (std::uint32_t k = 0; k < count; ++k, p += step) {
      std::uint32_t d;
      std::memcpy(&d, p, 4);
      d = overWord(d, word, keep);
      std::memcpy(p, &d, 4);
    }
  };
  for (const Run& run : mRuns) {
    if (!allColumns) {
      // Only the columns asked for: a pair half outside is painted as a single column.
      const auto column = std::int32_t(run.first % stride);
      const bool left = column >= firstColumn && column < endColumn;
      // For a pair at columns 9 and 10 and an end column of 10, left holds and right does not, so
      // column 9 alone is painted.
      const bool right = run.right != 0 && column + 1 >= firstColumn && column + 1 < endColumn;
      if (!(left && (right || run.right == 0))) {
        if (left) paintColumn(run.first, run.count, run.word);
        if (right) paintColumn(run.first + 1, run.count, run.right);
        continue;
      }
    }
    if (run.right != 0) {
      const Words2 source = {run.word, run.right};
      const Words2 keep = 255u - (source >> 24);
      // Copies each pixel's factor into both of its 16-bit lanes, so one multiplication scales two
      // bytes.
      const Lanes4 lanes = reinterpret_cast<Lanes4>(keep | (keep << 16));
      std::uint8_t* p = pixels + std::size_t(run.first) * 4;
      for (std::uint32_t k = 0; k < run.count; ++k, p += step) {
        Words2 d;
        std::memcpy(&d, p, sizeof d);
        // overWord's exact divide by 255, lane by lane.
        const Lanes4 rbt = reinterpret_cast<Lanes4>(d & 0x00FF00FFu) * lanes + 0x80;
        // The largest lane value, 255 x 255 + 128 plus its own high byte, is 65407 and still fits
        // 16 bits. A byte of 200 with a factor of 128 gives 25728, then 25828 >> 8 = 100.
        const Lanes4 agt = reinterpret_cast<Lanes4>((d >> 8) & 0x00FF00FFu) * lanes + 0x80;
        const Lanes4 rb = (rbt + (rbt >> 8)) >> 8;
        // These two bytes belong in the upper half of their lanes, so masking replaces the shift.
        const Lanes4 ag = (agt + (agt >> 8)) & 0xFF00;
        // The sum needs premultiplied source words: a colour byte above its alpha could carry into
        // the next byte.
        const Words2 over = reinterpret_cast<Words2>(rb) + reinterpret_cast<Words2>(ag) + source;
        std::memcpy(p, &over, sizeof over);
      }
      continue;
    }
    paintColumn(run.first, run.count, run.word);
  }
}

// Emptying the geometry is what makes matches fail; the old clip may stay, as it is not looked at
// then.
void AM_PaintedPixels::clear() {
  mGeometry.clear();
  mKey.clear();
  mRuns.clear();
  mPixels = 0;
}
