// Inflate: owns decoding raw deflate data, as a stream: input taken a piece
// at a time, output written into whatever room the caller gives, with the
// 32 KiB of history that distances reach back into. Two engines with one
// interface: the project's own (`Inflater`) and zlib's inflate
// (`ZlibInflater`), which the project's own matches verdict for verdict.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/processor.h"

namespace objtable::inflate {

// What one call to `run` ended with, as zlib's inflate() reports it.
enum class Status {
  Progress,  // some input was used or some output written; call again
  End,       // the last block ended; the input points just past it
  Corrupt,   // the data breaks a rule of the format
  Stalled,   // nothing could be done: no input left, or no room for output
};

// The pieces a call works on, advanced by it: unread input, room for output.
struct Buffers {
  const unsigned char* nextIn = nullptr;
  std::size_t availIn = 0;
  unsigned char* nextOut = nullptr;
  std::size_t availOut = 0;
};

// The project's own inflater. Each call goes as far as its input and its room
// allow, exactly as zlib's inflate() goes with Z_NO_FLUSH: it takes a byte of
// input only when it needs one of its bits, stops at the same point for want
// of input or of room, and finds each fault at the same place, so that a
// caller driving it as zlib sees the same output and the same verdict. Its
// fast loop is built for each instruction set, the portable one its
// definition; `set` must run here.
class Inflater {
 public:
  explicit Inflater(InstructionSet set = chosenInstructionSet());
  ~Inflater();
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  Buffers io;
  Status run();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// zlib's raw inflate behind the same interface. Each call's input and room
// must fit in 32 bits. Throws std::bad_alloc when zlib finds no memory.
class ZlibInflater {
 public:
  ZlibInflater();
  ~ZlibInflater();
  ZlibInflater(const ZlibInflater&) = delete;
  ZlibInflater& operator=(const ZlibInflater&) = delete;

  Buffers io;
  Status run();

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
};

}  // namespace objtable::inflate
