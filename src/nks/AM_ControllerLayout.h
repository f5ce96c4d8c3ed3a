#pragma once
// The controller layout an engine hands out for NKS: pages of sections of parameters, from
// which ControllerAssignmentChunk::buildPages makes the NKS controller pages (eight slots each).
//
// Thread: plain values.
#include <string>
#include <vector>

struct ParameterInfo;

struct AM_ControllerLayoutParameter {
  std::string name;                     // display name
  const ParameterInfo* info = nullptr;  // the parameter's record, or none (an empty slot)
};

struct AM_ControllerLayoutPageSection {
  std::string name;
  std::vector<AM_ControllerLayoutParameter> parameters;
};

struct AM_ControllerLayoutPage {
  std::string name;
  std::vector<AM_ControllerLayoutPageSection> sections;
};
