// Test-only: the driver in process, as main runs it, with a stage and a
// window of the test's choice; what it wrote and the status it returned.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/driver.h"
#include "process_runner.h"

namespace objtable::testing {

struct Outcome {
  std::string out;
  int status;
};

inline Outcome runInProcess(std::vector<std::string> args, DocumentStage stage,
                            std::size_t window = DocumentText::DefaultWindowSize) {
  args.insert(args.begin(), "objtable");
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  std::FILE* out = scratchStream();
  if (!out) throw std::runtime_error("no scratch file");
  const int status = runDriver(static_cast<int>(args.size()), argv.data(), stage, out, window);
  Outcome outcome{contentsOf(out), status};
  std::fclose(out);
  return outcome;
}

}  // namespace objtable::testing
