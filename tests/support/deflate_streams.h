// Test support: deflate streams built bit by bit, one or more for each rule
// zlib's inflate applies and each leniency it allows, for the tests and the
// fuzzer's seeds that hold the project's inflater to zlib's verdicts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace objtable::testing {

// zlib's verdict on a stream, with room to spare for its output.
enum class Expect { Passes, Corrupt, CutShort };

// A stream as a zlib payload: the zlib header, the deflate data and, when
// zlib finds the data ending, the Adler-32 trailer of what it inflates to.
struct HandBuiltStream {
  std::string rule;  // what the stream tests
  std::string payload;
  Expect expect;
  std::uint32_t written;  // what zlib writes before it ends or finds the fault
};

std::vector<HandBuiltStream> handBuiltStreams();

}  // namespace objtable::testing
