#pragma once
// Benchmarks measure the engine, not its log: a debug output that drops every line, installed
// for the life of the object.
#include <string_view>

#include "AM_DebugOutput.h"

class QuietLog final : public AM_Platform::DebugOutput {
 public:
  QuietLog() { AM_Platform::installDebugOutput(this); }
  ~QuietLog() override { AM_Platform::installDebugOutput(nullptr); }
  QuietLog(const QuietLog&) = delete;
  QuietLog& operator=(const QuietLog&) = delete;
  void write(std::string_view) override {}
};
