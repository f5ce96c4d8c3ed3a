// C14: the floating-point mode the host sets before a call is the mode it finds after it, also
// when a host callback changed the mode in the middle of the call; the output stays free of
// denormals (the output oracle judges every block).
#include <xmmintrin.h>

#include <cstdio>
#include <functional>
#include <limits>

#include "Checks.h"
#include "FpuProbe.h"

namespace trx_check {

namespace fpu {

namespace {
thread_local bool tArmed = false;
thread_local std::int64_t tFlips = 0;
}  // namespace

std::uint32_t read() { return _mm_getcsr(); }
void write(std::uint32_t mode) { _mm_setcsr(mode); }
void armCallbackFlips(bool armed) { tArmed = armed; }
std::int64_t callbackFlips() { return tFlips; }
void hostCallback() {
  if (!tArmed) return;
  write(read() ^ kFlushBits);
  ++tFlips;
}

}  // namespace fpu

namespace {

std::string hex(std::uint32_t mode) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04x", mode);
  return text;
}

}  // namespace

CheckResult checkFpuMode(CheckContext& ctx) {
  // Each call starts from the host's mode; the first call that returns another mode fails.
  std::string changed;
  std::int64_t calls = 0;
  auto call = [&](const char* name, const std::function<void()>& f) {
    for (std::uint32_t mode : {fpu::kHostMode, fpu::kHostMode | fpu::kFlushBits}) {
      fpu::write(mode);
      f();
      const std::uint32_t after = fpu::read() & ~fpu::kStatusBits;
      fpu::write(fpu::kHostMode);
      ++calls;
      if (after != mode && changed.empty())
        changed = std::string(name) + " returned with " + hex(after) + ", called with " + hex(mode);
    }
  };
  std::unique_ptr<Instance> instance;
  call("create", [&] { instance = ctx.create(); });
  if (!instance) return CheckResult::fail("create failed");
  call("prepare", [&] { instance->prepare(48000.0, 256); });
  Transport transport;
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::int32_t index = -1;
  for (std::int32_t i = 0; i < instance->paramCount() && index < 0; ++i)
    if (!instance->paramInfo(i).bypass) index = i;
  // Loud notes that decay towards denormal sizes, a denormal input, and a block while every
  // host callback flips the flush bits.
  for (int b = 0; b < 400; ++b) {
    Block block;
    block.frames = 256;
    block.transport = &transport;
    if (b == 0) block.notes = {{0, 0x90, 48, 127}, {0, 0x90, 55, 127}};
    if (b == 40) block.notes = {{0, 0x80, 48, 0}, {0, 0x80, 55, 0}};
    if (b % 7 == 3) block.inputFill = std::numeric_limits<float>::denorm_min() * 3.f;
    if (index >= 0 && b % 50 == 10) block.params = {{index, unit(ctx.rng)}};
    fpu::armCallbackFlips(b % 2 == 1);
    call("process", [&] { instance->process(block); });
    fpu::armCallbackFlips(false);
    transport.ppq += 256.0 / 24000.0;
    transport.samplePos += 256;
  }
  if (index >= 0) call("a parameter change", [&] { instance->setParam(index, 0.25); });
  std::string blob;
  call("saving the state", [&] { instance->saveState(blob); });
  call("loading the state", [&] { instance->loadState(blob); });
  call("stop", [&] { instance->stop(); });
  call("destroy", [&] { instance.reset(); });
  const std::string figure = std::to_string(calls) + " calls, " +
                             std::to_string(fpu::callbackFlips()) + " flips inside host callbacks";
  if (!changed.empty()) return CheckResult::fail(changed, figure);
  return CheckResult::pass(figure);
}

}  // namespace trx_check
