// Checks of how parameter changes reach the plug-in: through a zero-length block as through a
// normal one, and changes to ids it never declared.
#include <algorithm>
#include <limits>

#include "Checks.h"

namespace trx_check {

namespace {

std::vector<double> allValues(Instance& instance) {
  std::vector<double> values;
  for (std::int32_t i = 0; i < instance.paramCount(); ++i) values.push_back(instance.param(i));
  return values;
}

// The first parameter whose values differ, as "name: a / b"; empty when none does.
std::string firstDifference(Instance& instance, const std::vector<double>& a,
                            const std::vector<double>& b) {
  if (a.size() != b.size()) return "the parameter counts differ";
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i])
      return instance.paramInfo(std::int32_t(i)).name + ": " + fixed(a[i], 9) + " / " +
             fixed(b[i], 9);
  return {};
}

Block frames(std::int32_t n) {
  Block b;
  b.frames = n;
  b.noBuffers = n == 0;
  return b;
}

}  // namespace

CheckResult checkFlushAndUnknownIds(CheckContext& ctx) {
  // The same changes once through a flush (no frames, no buffers) and once through a block.
  auto flushed = ctx.create();
  auto processed = ctx.create();
  if (!flushed || !processed) return CheckResult::fail("create failed");
  flushed->prepare(48000.0, 256);
  processed->prepare(48000.0, 256);
  std::vector<std::int32_t> candidates;
  for (std::int32_t i = 0; i < flushed->paramCount(); ++i) {
    const ParamInfo p = flushed->paramInfo(i);
    if (!p.bypass && !p.readOnly) candidates.push_back(i);
  }
  if (candidates.empty()) return CheckResult::fail("no parameters to change");
  std::shuffle(candidates.begin(), candidates.end(), ctx.rng);
  candidates.resize(std::min<std::size_t>(candidates.size(), 40));
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Block flush = frames(0), normal = frames(256);
  for (std::int32_t index : candidates) {
    const double value = unit(ctx.rng);
    flush.params.emplace_back(index, value);
    normal.params.emplace_back(index, value);
  }
  flushed->process(flush);
  processed->process(normal);
  const std::string changed = firstDifference(*flushed, allValues(*flushed), allValues(*processed));
  if (!changed.empty())
    return CheckResult::fail("a flush and a block left different values (flush / block) " +
                             changed);

  // Changes to unknown ids, by flush and by block while a note plays, against a twin that
  // gets none: values, state and audio stay the twin's.
  // A second twin tells whether two identical instances render the same audio at all.
  auto target = ctx.create();
  auto twin = ctx.create();
  auto control = ctx.create();
  if (!target || !twin || !control) return CheckResult::fail("create failed");
  const std::vector<std::string> unknown = target->unknownParamIds();
  if (unknown.empty()) return CheckResult::fail("the format offers no unknown ids to send");
  const double odd[] = {0.0, 1.0, 0.5, -1.0, 2.0, std::numeric_limits<double>::quiet_NaN()};
  for (Instance* i : {target.get(), twin.get(), control.get()}) i->prepare(48000.0, 256);
  for (int b = 0; b < 20; ++b) {
    Block block = frames(b % 4 == 1 ? 0 : 256);
    if (b == 0) block.notes = {{0, 0x90, 60, 100}};
    Block withUnknown = block;
    for (std::size_t k = 0; k < unknown.size(); ++k)
      withUnknown.unknownParams.emplace_back(unknown[k],
                                             odd[(k + std::size_t(b)) % std::size(odd)]);
    target->process(withUnknown);
    twin->process(block);
    control->process(block);
  }
  const bool deterministic = control->left == twin->left && control->right == twin->right;
  const std::string figure =
      std::to_string(candidates.size()) + " changes, " + std::to_string(unknown.size()) +
      " unknown ids" + (deterministic ? "" : "; audio not compared: identical instances differ");
  const std::string moved = firstDifference(*target, allValues(*target), allValues(*twin));
  if (!moved.empty())
    return CheckResult::fail("an unknown id changed a value (sent / not) " + moved, figure);
  std::string sent, notSent;
  target->saveState(sent);
  twin->saveState(notSent);
  if (sent != notSent) return CheckResult::fail("an unknown id changed the saved state", figure);
  if (peak(twin->left) < 1e-3) return CheckResult::fail("the note is silent", figure);
  if (deterministic && (target->left != twin->left || target->right != twin->right))
    return CheckResult::fail("an unknown id changed the audio", figure);
  return CheckResult::pass(figure);
}

}  // namespace trx_check
