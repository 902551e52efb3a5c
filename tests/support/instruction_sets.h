// The instruction sets whose kernels the tests force one after another:
// every one this build holds and this processor runs.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <vector>

#include "base/processor.h"

namespace objtable::testing {

// A set the build holds but this processor lacks is not tested; on CI's
// machines, which have them all, that must not pass unseen.
inline std::vector<InstructionSet> instructionSetsHere() {
  std::vector<InstructionSet> sets;
  for (const InstructionSet set : InstructionSets) {
    if (instructionSetRuns(set)) {
      sets.push_back(set);
    } else if (instructionSetBuilt(set)) {
      if (std::getenv("CI") != nullptr) ADD_FAILURE() << instructionSetName(set) << " does not run on this processor";
      std::cout << instructionSetName(set) << " does not run on this processor: not tested\n";
    }
  }
  return sets;
}

}  // namespace objtable::testing
