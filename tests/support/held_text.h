// Test support: what a held output writes, as a string.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

#include "process_runner.h"
#include "held_output.h"

namespace objtable::testing {

inline std::string writtenText(const HeldOutput& held) {
  std::FILE* file = scratchStream();
  if (!file) throw std::runtime_error("no scratch file");
  held.writeTo(file);
  std::string text = contentsOf(file);
  std::fclose(file);
  return text;
}

}  // namespace objtable::testing
