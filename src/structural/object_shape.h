// Structural reader: owns the shapes of objects already read, and the
// reading of a later object that has one of them.
//
// An object's shape is its bytes with its text runs and attribute values
// cut out, each cut marked with what it was. Every step the general reader
// takes depends on the bytes around those runs and values, never on their
// contents beyond where they end and how long they are. So an object with
// the same bytes around runs and values that end where theirs end (a run at
// its first '<', a value at its first '"'), each of at most the token limit
// and each run starting on a byte the whitespace skip stops on, is read
// exactly as the first one was, and yields the same row with its own values.
// Such an object is read here with a few comparisons instead of a hundred
// or more steps; any other object goes to the general reader, which shows
// its shape for next time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "stage/row_sink.h"
#include "structural/kernels.h"

namespace objtable::structural {

// The values of one object, each up to the end of its run; a field its
// shape has no run for is empty.
using Values = PerField<std::string_view>;

// A learned shape: the object's bytes between its cuts, and each cut.
struct ObjectShape {
  enum class Cut : std::uint8_t { End, Run, AttributeValue };
  struct Piece {
    std::uint32_t literalSize;  // the bytes before the cut, in literals
    Cut cut;
    std::optional<Field> field;  // what a run is to the row, if anything
    std::uint32_t lastVectorAt;  // in the literal, for the reader's vector width
    std::uint32_t literalMask;   // the bytes of that vector the literal fills
    bool operator==(const Piece&) const = default;
  };
  std::string literals;  // every piece's bytes, one after the other, then padding
  std::vector<Piece> pieces;
  bool operator==(const ObjectShape&) const = default;
};

// How far reading an object by a shape went before it differed: the piece,
// and where it starts in the text and in the shape's literals.
struct ShapeProgress {
  std::size_t piece = 0, at = 0, literal = 0;
};

// An object read by shape: the bytes it took, up to and including the last
// '>' of its end tag; and where the next object's '<' is, when the bytes
// after it were seen to hold one not followed by '/' (0 when not seen).
struct ShapeRead {
  std::size_t size = 0;
  std::size_t next = 0;
};

class ObjectShapes {
 public:
  // Compares with the kernel's vectors. Throws std::bad_alloc.
  explicit ObjectShapes(InstructionSet kernel);
  ObjectShapes(const ObjectShapes&) = delete;
  ObjectShapes& operator=(const ObjectShapes&) = delete;

  // Whether reading by shape is worth a try for the next object.
  bool worthTrying() noexcept {
    if (resting_ > 0) {
      --resting_;
      recordNext_ = false;
      return false;
    }
    recordNext_ = true;
    return !order_.empty();
  }

  // Reads the object that starts at `text`'s first byte ('<') by a known
  // shape, with its values in `values`; a size of 0 when no shape fits
  // within `text` (`values` then holds nothing of use). No byte outside
  // `text` is read. `text` is the window from the place on: whether it
  // holds a NUL is asked once and kept until beforeSlide.
  ShapeRead read(std::span<const char> text, Values& values);

  // What the general reader found in the object it is reading, in document
  // order: a text run (for `field`, if any) and an attribute value, each as
  // the span of the window it lies in. Noted only while the whole object
  // lies in one window: see beforeSlide.
  void begin(const char* objectAt) noexcept;
  void noteRun(std::string_view run, std::optional<Field> field);
  void noteAttributeValue(std::string_view value);
  // The window is about to slide: what was noted of it is void.
  void beforeSlide() noexcept {
    recording_ = false;
    nulsKnown_ = false;
  }
  // The object was read whole, up to `objectEnd` (just past its end tag),
  // and gave a row: its shape is kept for the objects after it.
  void learn(const char* objectEnd);

 private:
  struct Noted {
    std::uint32_t from, size;  // in the object
    ObjectShape::Cut cut;
    std::optional<Field> field;
  };
  using ReadAs = ShapeRead (*)(const ObjectShape& shape, std::span<const char> text, Values& values,
                               ShapeProgress& progress);

  void note(std::string_view bytes, ObjectShape::Cut cut, std::optional<Field> field);

  std::size_t width_;  // of the kernel's vectors, 0 for none
  ReadAs readAs_[2];   // without and with values cut at a NUL
  bool (*holdsNul_)(std::span<const char> text) noexcept;  // the kernel's search for a NUL
  static constexpr std::size_t MaxShapes = 4;
  std::vector<ObjectShape> slots_;   // at most MaxShapes, in no order
  std::vector<std::uint8_t> order_;  // the slots, most recently used first
  // How many leading pieces the shapes in two slots have alike.
  std::array<std::array<std::uint32_t, MaxShapes>, MaxShapes> piecesAlike_{};
  std::vector<Noted> noted_;
  const char* objectAt_ = nullptr;
  bool recording_ = false;
  bool recordNext_ = true;     // false while shapes rest: nothing is learned then
  bool nulsKnown_ = false;     // whether nulsAhead_ holds for the window
  bool nulsAhead_ = true;      // a NUL byte between the place last read and the window's end
  std::uint32_t misses_ = 0;   // objects in a row no shape fitted
  std::uint32_t resting_ = 0;  // objects left before shapes are tried again
};

// After an object: where in `text` the next object's '<' is, when `text`
// holds it and the byte after it, which is not '/'.
std::optional<std::size_t> nextObjectAt(std::span<const char> text) noexcept;

}  // namespace objtable::structural
