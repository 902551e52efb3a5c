// What changed between two tables: the longest common subsequence of whole
// rows with its fixed tie-break, then rows of the same type paired within
// each gap.
//
// The subsequence is found in two steps, each exact:
// - A search from the end (Myers' furthest-reaching paths, run backwards)
//   gives, for any point (i, j) of the edit grid, R(i, j): the fewest rows
//   to remove and add to turn before[i..] into after[j..]. It costs
//   O(n + m + D²) for D such rows when they are few (O((n + m) · D) at
//   worst) and keeps O(D²) numbers.
// - A walk from the start picks the pairs one by one: at (i, j) the next
//   kept pair is (i', j') with i' as small as possible and, for that i', the
//   first j' >= j holding the same row (a later one leaves only a subset of
//   the choices after it), among those that still lie on a longest
//   subsequence: the cost of reaching them plus R(i' + 1, j' + 1) is R(i, j).
//   Equal rows at (i, j) are always that pair. A pair found after skipping c
//   rows costs at least c, so the walk looks at O(D) candidates in all.
// Rows are first compared as stored. When that search passes a bound, every
// row gets an id (equal rows, equal ids) and the rows whose id the other
// table lacks are set aside before searching again: they can be in no
// common subsequence, and dropping them keeps the order of every index list,
// so the subsequence chosen is the same, and two maps that share few rows
// cost little.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/vectors.h"
#include "library/access.h"
#include "library/comparison.h"
#include "objtable/objtable.h"

namespace objtable {
namespace {

using Position = std::int32_t;  // a table's rows fit in 31 bits (its arena's offsets are 32-bit)
using Pairs = std::vector<std::pair<Position, Position>>;

constexpr std::size_t MostFurthestPoints = std::size_t{1} << 28;  // 1 GiB: about 23,000 rows removed and added

// R(i, j) of the file's comment for sequences of n and m rows, where
// equal(x, y) says whether row x of the first is row y of the second.
class DistancesToEnd {
 public:
  template <class Equal>
  DistancesToEnd(Position n, Position m, const Equal& equal, std::optional<Position> limit)
      : endDiagonal_(n - m), none_(n + 1) {
    const auto slide = [&](Position x, Position k) {
      for (Position y = x - k; x > 0 && y > 0 && equal(x - 1, y - 1); --x, --y) {
      }
      return x;
    };
    furthest_.push_back(slide(n, endDiagonal_));
    for (Position d = 0; !reachesStart(d); ++d) {
      if (limit && d == *limit) return;
      // Maps reordered throughout: a refusal rather than memory for ever.
      if (furthest_.size() > MostFurthestPoints) throw std::bad_alloc();
      const Position next = d + 1;
      for (Position k = endDiagonal_ - next; k <= endDiagonal_ + next; k += 2) {
        Position x = none_;
        if (k < endDiagonal_ + next) {  // remove a row: from diagonal k + 1
          const Position from = at(d, k + 1);
          if (from != none_ && from > 0) x = std::min(x, from - 1);
        }
        if (k > endDiagonal_ - next) {  // add a row: from diagonal k - 1
          const Position from = at(d, k - 1);
          if (from != none_ && from - (k - 1) > 0) x = std::min(x, from);
        }
        if (next >= 2 && k >= endDiagonal_ - (next - 2) && k <= endDiagonal_ + (next - 2)) {
          x = std::min(x, at(next - 2, k));
        }
        furthest_.push_back(x == none_ ? none_ : slide(x, k));
      }
    }
  }

  // R(0, 0), the rows removed and added in all; none when the search
  // stopped at its limit first.
  std::optional<Position> total() const noexcept { return total_; }

  // Whether R(x, y) <= d, for d <= total().
  bool within(Position x, Position y, Position d) const noexcept {
    const Position k = x - y;
    const Position offset = k > endDiagonal_ ? k - endDiagonal_ : endDiagonal_ - k;
    if (d < offset) return false;
    if ((d - offset) % 2 != 0) --d;  // a diagonal's distances all have one parity
    return at(d, k) <= x;
  }

 private:
  // Whether step d reached (0, 0); records the step.
  bool reachesStart(Position d) noexcept {
    const Position offset = endDiagonal_ >= 0 ? endDiagonal_ : -endDiagonal_;
    if (d < offset || (d - offset) % 2 != 0 || at(d, 0) != 0) return false;
    total_ = d;
    return true;
  }
  // The furthest (smallest) x on diagonal k reached from the end with at
  // most d removals and additions, or n + 1; step d holds the d + 1
  // diagonals end - d, end - d + 2, ..., end + d.
  Position at(Position d, Position k) const noexcept {
    const std::size_t step = static_cast<std::size_t>(d);
    return furthest_[step * (step + 1) / 2 + static_cast<std::size_t>((k - (endDiagonal_ - d)) / 2)];
  }

  Position endDiagonal_, none_;
  std::optional<Position> total_;
  std::vector<Position> furthest_;
};

// The kept pairs in order, or none when the search passed `limit`.
// firstFrom(x, j, last): the first y in [j, last] where equal(x, y), or m.
template <class Equal, class FirstFrom>
std::optional<Pairs> longestCommon(Position n, Position m, const Equal& equal, const FirstFrom& firstFrom,
                                   std::optional<Position> limit) {
  Pairs kept;
  if (n == 0 || m == 0) return kept;
  const DistancesToEnd distances(n, m, equal, limit);
  if (!distances.total()) return std::nullopt;
  Position i = 0, j = 0, left = *distances.total();
  while (i < n && j < m && left < (n - i) + (m - j)) {
    if (equal(i, j)) {
      kept.emplace_back(i++, j++);
      continue;
    }
    bool found = false;
    for (Position skipped = 0; skipped <= left && i + skipped < n && !found; ++skipped) {
      const Position x = i + skipped;
      const Position y = firstFrom(x, j, std::min(m - 1, j + (left - skipped)));
      const Position cost = skipped + (y - j);
      if (y == m || !distances.within(x + 1, y + 1, left - cost)) continue;
      kept.emplace_back(x, y);
      i = x + 1;
      j = y + 1;
      left -= cost;
      found = true;
    }
    if (!found) break;  // cannot happen: some pair lies on every path shorter than removing all
  }
  return kept;
}

std::string_view encodedRow(const Table& table, std::size_t index) noexcept {
  return detail::Access::storageOf(table)->encodedRow(index);
}

// The first search: rows compared as stored.
std::optional<Pairs> directlyCommon(const Table& before, const Table& after, Position limit) {
  const auto equal = [&](Position x, Position y) {
    return vectors::sameBytes(encodedRow(before, static_cast<std::size_t>(x)), encodedRow(after, static_cast<std::size_t>(y)));
  };
  const auto m = static_cast<Position>(after.size());
  const auto firstFrom = [&](Position x, Position j, Position last) {
    for (Position y = j; y <= last; ++y) {
      if (equal(x, y)) return y;
    }
    return m;
  };
  return longestCommon(static_cast<Position>(before.size()), m, equal, firstFrom, limit);
}

// One id per distinct row of both tables, through one open-addressing
// table of the rows' hashes.
class RowIds {
 public:
  RowIds(const Table& before, const Table& after) : tables_{&before, &after} {
    std::size_t capacity = 16;
    while (capacity < 2 * (before.size() + after.size())) capacity *= 2;
    slots_.assign(capacity, Slot{});
  }

  // The id of row `index` of table `side` (0 before, 1 after).
  std::uint32_t idOf(unsigned side, std::size_t index) {
    const std::string_view row = encodedRow(*tables_[side], index);
    const std::uint64_t hash = std::hash<std::string_view>{}(row) * 0x9E3779B97F4A7C15u;  // spread for the mask
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (slot.idPlusOne == 0) {
        slot = Slot{tag, static_cast<std::uint32_t>(firsts_.size() + 1)};
        firsts_.push_back(row);
        return slot.idPlusOne - 1;
      }
      if (slot.tag == tag && firsts_[slot.idPlusOne - 1] == row) return slot.idPlusOne - 1;
    }
  }
  std::size_t count() const noexcept { return firsts_.size(); }

 private:
  struct Slot {
    std::uint32_t tag = 0;        // the hash's high half, to skip most unequal rows unread
    std::uint32_t idPlusOne = 0;  // 0: empty
  };

  const Table* tables_[2];
  std::vector<Slot> slots_;
  std::vector<std::string_view> firsts_;  // each id's row as stored
};

// The rows of one table that the other also holds, as ids, with their
// indices in the table.
struct SharedRows {
  std::vector<std::uint32_t> ids;
  std::vector<Position> indices;
};

// The second search: rows as ids, only those both tables hold.
Pairs commonById(const Table& before, const Table& after) {
  RowIds ids(before, after);
  std::vector<std::uint32_t> beforeIds(before.size()), afterIds(after.size());
  for (std::size_t i = 0; i < before.size(); ++i) beforeIds[i] = ids.idOf(0, i);
  for (std::size_t j = 0; j < after.size(); ++j) afterIds[j] = ids.idOf(1, j);
  std::vector<std::uint8_t> sides(ids.count(), 0);
  for (const std::uint32_t id : beforeIds) sides[id] |= 1;
  for (const std::uint32_t id : afterIds) sides[id] |= 2;
  SharedRows shared[2];
  const auto keepShared = [&](const std::vector<std::uint32_t>& rowIds, SharedRows& rows) {
    for (std::size_t i = 0; i < rowIds.size(); ++i) {
      if (sides[rowIds[i]] != 3) continue;
      rows.ids.push_back(rowIds[i]);
      rows.indices.push_back(static_cast<Position>(i));
    }
  };
  keepShared(beforeIds, shared[0]);
  keepShared(afterIds, shared[1]);
  beforeIds = {}, afterIds = {}, sides = {};

  const std::vector<std::uint32_t>& a = shared[0].ids;
  const std::vector<std::uint32_t>& b = shared[1].ids;
  const auto m = static_cast<Position>(b.size());
  // Where each id stands in b, in order: positions[starts[id] .. starts[id + 1]).
  std::vector<Position> starts(ids.count() + 1, 0);
  for (const std::uint32_t id : b) ++starts[id + 1];
  for (std::size_t id = 0; id < ids.count(); ++id) starts[id + 1] += starts[id];
  std::vector<Position> positions(b.size());
  {
    std::vector<Position> filled(starts.begin(), starts.end() - 1);
    for (Position j = 0; j < m; ++j) positions[static_cast<std::size_t>(filled[b[static_cast<std::size_t>(j)]]++)] = j;
  }
  const auto equal = [&](Position x, Position y) {
    return a[static_cast<std::size_t>(x)] == b[static_cast<std::size_t>(y)];
  };
  const auto firstFrom = [&](Position x, Position j, Position last) {
    const std::uint32_t id = a[static_cast<std::size_t>(x)];
    const auto end = positions.begin() + starts[id + 1];
    const auto found = std::lower_bound(positions.begin() + starts[id], end, j);
    return found == end || *found > last ? m : *found;
  };
  Pairs kept = *longestCommon(static_cast<Position>(a.size()), m, equal, firstFrom, std::nullopt);
  for (auto& [x, y] : kept) {
    x = shared[0].indices[static_cast<std::size_t>(x)];
    y = shared[1].indices[static_cast<std::size_t>(y)];
  }
  return kept;
}

constexpr Field Fields[FieldCount] = {Field::Type, Field::PosX, Field::PosY, Field::Orientation, Field::Player, Field::Name};

std::string_view valueOf(const Object& object, Field field) noexcept {
  switch (field) {
    case Field::Type: return object.type;
    case Field::PosX: return object.posX;
    case Field::PosY: return object.posY;
    case Field::Orientation: return object.orientation;
    case Field::Player: return object.player;
    case Field::Name: break;
  }
  return object.name;
}

Difference changeOf(const Table& before, std::size_t i, const Table& after, std::size_t j) {
  Difference change{DifferenceKind::Changed, i, j, {}};
  const Object old = before[i], now = after[j];
  for (const Field field : Fields) {
    if (valueOf(old, field) != valueOf(now, field)) {
      change.fields.push_back({field, std::string(valueOf(old, field)), std::string(valueOf(now, field))});
    }
  }
  return change;
}

// The gap before[i0, i1) against after[j0, j1): rows of one type paired in
// order, the removed and changed in before's order, then the added.
void addGap(const Table& before, std::size_t i0, std::size_t i1, const Table& after, std::size_t j0, std::size_t j1,
            std::vector<Difference>& differences) {
  if (i0 == i1 || j0 == j1) {
    for (std::size_t i = i0; i < i1; ++i) differences.push_back({DifferenceKind::Removed, i, std::nullopt, {}});
    for (std::size_t j = j0; j < j1; ++j) differences.push_back({DifferenceKind::Added, std::nullopt, j, {}});
    return;
  }
  // Each type's added rows in order, and how many of them are taken.
  std::unordered_map<std::string_view, std::pair<std::vector<std::size_t>, std::size_t>> added;
  for (std::size_t j = j0; j < j1; ++j) added[after[j].type].first.push_back(j);
  std::vector<bool> paired(j1 - j0, false);
  for (std::size_t i = i0; i < i1; ++i) {
    const auto found = added.find(before[i].type);
    if (found == added.end() || found->second.second == found->second.first.size()) {
      differences.push_back({DifferenceKind::Removed, i, std::nullopt, {}});
      continue;
    }
    const std::size_t j = found->second.first[found->second.second++];
    paired[j - j0] = true;
    differences.push_back(changeOf(before, i, after, j));
  }
  for (std::size_t j = j0; j < j1; ++j) {
    if (!paired[j - j0]) differences.push_back({DifferenceKind::Added, std::nullopt, j, {}});
  }
}

}  // namespace

std::vector<Difference> compare(const Table& before, const Table& after) {
  return detail::compareWithin(before, after, detail::DirectSearchLimit);
}

std::vector<Difference> detail::compareWithin(const Table& before, const Table& after, std::size_t directSearchLimit) {
  std::optional<Pairs> kept = directlyCommon(before, after, static_cast<Position>(directSearchLimit));
  if (!kept) kept = commonById(before, after);
  std::vector<Difference> differences;
  std::size_t i = 0, j = 0;  // where the current gap starts
  for (const auto& [x, y] : *kept) {
    addGap(before, i, static_cast<std::size_t>(x), after, j, static_cast<std::size_t>(y), differences);
    i = static_cast<std::size_t>(x) + 1;
    j = static_cast<std::size_t>(y) + 1;
  }
  addGap(before, i, before.size(), after, j, after.size(), differences);
  return differences;
}

}  // namespace objtable
