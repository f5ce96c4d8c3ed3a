// Bus activation and arrangements: what a host negotiates while the plug-in is stopped, and the
// blocks it then hands over.
#include <algorithm>
#include <numeric>
#include <tuple>

#include "Checks.h"

namespace trx_check {

namespace {

constexpr double kBusesAudible = 1e-3;

std::string describe(const BusLayout& layout) {
  auto list = [](const std::vector<std::int32_t>& channels) {
    std::string text;
    for (std::int32_t c : channels) text += (text.empty() ? "" : "+") + std::to_string(c);
    return text.empty() ? std::string("none") : text;
  };
  return "in " + list(layout.inputs) + ", out " + list(layout.outputs);
}

// A few blocks with a note, each passing the oracle; false when a call was refused.
bool renderBlocks(Instance& instance, BusRecords records = BusRecords::Given) {
  bool ok = true;
  for (int b = 0; b < 4; ++b) {
    Block block;
    block.frames = 256;
    block.records = records;
    if (b == 0) block.notes = {{0, 0x90, 60, 100}};
    if (b == 3) block.notes = {{255, 0x80, 60, 0}};
    ok = instance.process(block) && ok;
  }
  return ok;
}

// The layouts a host asks for: the output and the first input as mono, stereo and 5.1, and the
// inputs after the first with no channels.
std::vector<BusLayout> requests(const BusLayout& defaults) {
  std::vector<BusLayout> out;
  for (std::int32_t channels : {1, 2, 6}) {
    BusLayout both = defaults;
    for (auto& c : both.outputs) c = channels;
    if (!both.inputs.empty()) both.inputs.front() = channels;
    out.push_back(both);
    if (!defaults.outputs.empty()) {
      BusLayout outputOnly = defaults;
      outputOnly.outputs.front() = channels;
      out.push_back(outputOnly);
    }
  }
  if (defaults.inputs.size() > 1) {
    BusLayout noAux = defaults;
    std::fill(noAux.inputs.begin() + 1, noAux.inputs.end(), 0);
    out.push_back(noAux);
  }
  std::sort(out.begin(), out.end(), [](const BusLayout& a, const BusLayout& b) {
    return std::tie(a.inputs, a.outputs) < std::tie(b.inputs, b.outputs);
  });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace

CheckResult checkBuses(CheckContext& ctx) {
  auto instance = ctx.create();
  if (!instance) return CheckResult::fail("create failed");
  const std::int32_t n = instance->busCount();
  if (n <= 0) return CheckResult::fail("the format lists no buses");
  const BusLayout defaults = instance->layout();

  // Every order of switching the buses off and on again (at most 24 orders), with blocks after
  // each half; the same call must get the same answer in every order.
  std::vector<std::int32_t> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::vector<int> answers(std::size_t(n) * 2, -1);
  std::int32_t orders = 0;
  do {
    for (bool on : {false, true}) {
      instance->stop();
      for (std::int32_t bus : order) {
        const int answer = instance->activateBus(bus, on) ? 1 : 0;
        int& first = answers[std::size_t(bus) * 2 + (on ? 1 : 0)];
        if (first < 0) first = answer;
        if (first != answer)
          return CheckResult::fail("switching " + instance->busName(bus) + (on ? " on" : " off") +
                                   " was answered differently in another order");
      }
      if (!instance->prepare(48000.0, 256))
        return CheckResult::fail("prepare refused after switching buses");
      if (!renderBlocks(*instance))
        return CheckResult::fail(std::string("a block was refused with the buses switched ") +
                                 (on ? "on" : "off"));
    }
  } while (++orders < 24 && std::next_permutation(order.begin(), order.end()));
  // Broken output is told after the answers, which a host acts on first.
  std::string broke;
  auto noteBreak = [&](const std::string& when) {
    if (broke.empty() && ctx.oracle.violations > 0) broke = "the output broke " + when;
  };
  noteBreak("while buses were switched");
  instance->stop();
  for (std::int32_t unknown : {n, n + 7, -1})
    if (instance->activateBus(unknown, true))
      return CheckResult::fail("switching on bus " + std::to_string(unknown) +
                               ", which does not exist, was accepted");

  // Arrangements: an accepted one is reported as asked for; whatever is reported then renders.
  std::int32_t accepted = 0;
  const std::vector<BusLayout> asked = requests(defaults);
  for (const BusLayout& want : asked) {
    instance->stop();
    const bool ok = instance->setLayout(want);
    const BusLayout got = instance->layout();
    if (ok && !(got == want))
      return CheckResult::fail("accepted " + describe(want) + " but reports " + describe(got));
    accepted += ok ? 1 : 0;
    if (!instance->prepare(48000.0, 256))
      return CheckResult::fail("prepare refused after asking for " + describe(want));
    if (!renderBlocks(*instance))
      return CheckResult::fail("a block was refused after asking for " + describe(want) +
                               " (reports " + describe(got) + ")");
    noteBreak("after asking for " + describe(want) + " (" + (ok ? "accepted" : "refused") +
              ", reports " + describe(got) + ")");
  }

  // Blocks with unconnected inputs and with missing channel pointers.
  for (BusRecords records : {BusRecords::ZeroChannelInputs, BusRecords::NullChannelPointers})
    if (!renderBlocks(*instance, records))
      return CheckResult::fail(records == BusRecords::ZeroChannelInputs
                                   ? "a block with zero-channel inputs was refused"
                                   : "a block without channel pointers was refused");
  noteBreak("in a block with unconnected inputs or no channel pointers");

  // Back to the defaults: accepted, reported, and a note sounds.
  instance->stop();
  // A refusal is only wrong where the plug-in is not at the defaults already (a VST2 plug-in
  // without arrangement calls always is).
  if (!instance->setLayout(defaults) && !(instance->layout() == defaults))
    return CheckResult::fail("the default layout " + describe(defaults) + " was refused");
  if (!(instance->layout() == defaults))
    return CheckResult::fail("restored " + describe(defaults) + " but reports " +
                             describe(instance->layout()));
  for (std::int32_t bus = 0; bus < n; ++bus) instance->activateBus(bus, true);
  instance->prepare(48000.0, 256);
  instance->left.clear();
  renderNote(*instance, 60, 0.25, 48000.0, 256);
  const double p = peak(instance->left);
  const std::string figure = std::to_string(orders) + " orders of " + std::to_string(n) +
                             " buses, " + std::to_string(accepted) + " of " +
                             std::to_string(asked.size()) + " layouts accepted, restored " +
                             describe(defaults);
  noteBreak("after restoring the defaults");
  if (!broke.empty()) return CheckResult::fail(broke, figure);
  if (p < kBusesAudible) return CheckResult::fail("silent after restoring the defaults", figure);
  return CheckResult::pass(figure);
}

}  // namespace trx_check
