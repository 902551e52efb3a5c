// The comparison: the shared cases (the module's and the command's tests
// read the same file), the tie-break's edge cases, and the fast search
// against a plain one over every pair of short tables and many random ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "library/comparison.h"
#include "objtable/objtable.h"

namespace objtable {
namespace {

using Rows = std::vector<std::array<std::string, 6>>;
using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;

Table tableOf(const Rows& rows) {
  std::vector<Object> objects;
  for (const auto& r : rows) objects.push_back({r[0], r[1], r[2], r[3], r[4], r[5]});
  return Table::fromObjects(objects);
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (c == separator) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

// A difference as the module's frame gives it: one line per changed field.
std::vector<std::string> frameLinesOf(const std::vector<Difference>& differences) {
  static constexpr const char* Names[] = {"type", "pos_x", "pos_y", "orientation", "player", "name"};
  const auto index = [](const std::optional<std::size_t>& at) { return at ? std::to_string(*at) : std::string(); };
  std::vector<std::string> lines;
  for (const Difference& d : differences) {
    const std::string head = d.kind == DifferenceKind::Added     ? "added"
                             : d.kind == DifferenceKind::Removed ? "removed"
                                                                 : "changed";
    const std::string where = head + "|" + index(d.before) + "|" + index(d.after) + "|";
    if (d.kind != DifferenceKind::Changed) lines.push_back(where + "||");
    for (const FieldChange& f : d.fields) {
      lines.push_back(where + Names[static_cast<std::size_t>(f.field)] + "|" + f.oldValue + "|" + f.newValue);
    }
  }
  return lines;
}

struct SharedCase {
  std::string name;
  Rows before, after;
  std::vector<std::string> expected;
};

std::vector<SharedCase> sharedCases() {
  std::ifstream file(OBJTABLE_SOURCE_DIR "/tests/comparison/cases.txt");
  std::vector<SharedCase> cases;
  for (std::string line; std::getline(file, line);) {
    const auto space = line.find(' ');
    if (line.empty() || line[0] == '#' || space == std::string::npos) continue;
    const std::string word = line.substr(0, space), rest = line.substr(space + 1);
    if (word == "case") {
      cases.push_back({rest, {}, {}, {}});
    } else if (word == "expect") {
      cases.back().expected.push_back(rest);
    } else {
      const std::vector<std::string> values = split(rest, '|');
      EXPECT_EQ(values.size(), 6u) << line;
      std::array<std::string, 6> row;
      std::copy_n(values.begin(), std::min<std::size_t>(values.size(), 6), row.begin());
      (word == "before" ? cases.back().before : cases.back().after).push_back(row);
    }
  }
  return cases;
}

TEST(Comparison, SharedCases) {
  const std::vector<SharedCase> cases = sharedCases();
  ASSERT_EQ(cases.size(), 7u);
  for (const SharedCase& c : cases) {
    EXPECT_EQ(frameLinesOf(compare(tableOf(c.before), tableOf(c.after))), c.expected) << c.name;
    EXPECT_EQ(frameLinesOf(detail::compareWithin(tableOf(c.before), tableOf(c.after), 0)), c.expected) << c.name;
  }
}

Rows rowsOf(const std::string& letters) {
  Rows rows;
  for (const char c : letters) rows.push_back({std::string(1, c), "0", "0", "0", "1", ""});
  return rows;
}

// Where whole rows are kept: indices of rows with no difference listed.
Pairs keptOf(const std::vector<Difference>& differences, std::size_t n, std::size_t m) {
  std::vector<bool> listedBefore(n), listedAfter(m);
  for (const Difference& d : differences) {
    if (d.before) listedBefore[*d.before] = true;
    if (d.after) listedAfter[*d.after] = true;
  }
  Pairs kept;
  for (std::size_t i = 0, j = 0;; ++i, ++j) {
    while (i < n && listedBefore[i]) ++i;
    while (j < m && listedAfter[j]) ++j;
    if (i == n || j == m) break;
    kept.emplace_back(i, j);
  }
  return kept;
}

TEST(Comparison, TieBreakKeepsTheEarliestRows) {
  struct TieCase {
    const char* before;
    const char* after;
    Pairs kept;
  };
  const TieCase cases[] = {
      {"A", "AA", {{0, 0}}},                    // not the common tail
      {"AA", "A", {{0, 0}}},
      {"ABC", "CAB", {{0, 1}, {1, 2}}},         // A and B kept, C removed and added
      {"AB", "BA", {{0, 1}}},                   // the smaller before index wins
      {"ABA", "BAB", {{0, 1}, {1, 2}}},
      {"XAY", "YAX", {{0, 2}}},                 // the first row, though the middle one lines up
      {"", "AB", {}},
      {"AB", "", {}},
      {"", "", {}},
  };
  for (const TieCase& c : cases) {
    const Rows before = rowsOf(c.before), after = rowsOf(c.after);
    EXPECT_EQ(keptOf(compare(tableOf(before), tableOf(after)), before.size(), after.size()), c.kept)
        << c.before << " -> " << c.after;
    EXPECT_EQ(keptOf(detail::compareWithin(tableOf(before), tableOf(after), 0), before.size(), after.size()), c.kept)
        << c.before << " -> " << c.after << " by ids";
  }
}

TEST(Comparison, ReorderedObjectIsRemovedAndAdded) {
  const std::vector<Difference> differences = compare(tableOf(rowsOf("ABC")), tableOf(rowsOf("CAB")));
  const std::vector<Difference> expected = {{DifferenceKind::Added, std::nullopt, 0, {}},
                                            {DifferenceKind::Removed, 2, std::nullopt, {}}};
  EXPECT_EQ(differences, expected);
}

TEST(Comparison, RowsOfOneTypePairInOrderWithinAGap) {
  // Kept: K at both ends. Between them two Towers and a Wall against a
  // Wall and three Towers: the Towers pair first with first, the Wall with
  // the Wall, and the third Tower is added.
  const Rows before = {{"K", "0", "0", "0", "0", ""},  {"Tower", "1", "1", "0", "1", "a"},
                       {"Wall", "2", "2", "0", "1", ""}, {"Tower", "3", "3", "0", "1", "b"},
                       {"K", "9", "9", "0", "0", ""}};
  const Rows after = {{"K", "0", "0", "0", "0", ""},       {"Wall", "2", "2", "90", "1", ""},
                      {"Tower", "1", "1", "0", "1", "A"},  {"Tower", "3", "3", "0", "2", "b"},
                      {"Tower", "4", "4", "0", "1", "c"},  {"K", "9", "9", "0", "0", ""}};
  const std::vector<Difference> expected = {
      {DifferenceKind::Changed, 1, 2, {{Field::Name, "a", "A"}}},
      {DifferenceKind::Changed, 2, 1, {{Field::Orientation, "0", "90"}}},
      {DifferenceKind::Changed, 3, 3, {{Field::Player, "1", "2"}}},
      {DifferenceKind::Added, std::nullopt, 4, {}},
  };
  EXPECT_EQ(compare(tableOf(before), tableOf(after)), expected);
}

TEST(Comparison, ValuesThatJoinAlikeAreStillDifferent) {
  // "a,b" + "c" and "a" + "b,c" make the same text as the tool writes it.
  const Rows before = {{"T", "0", "0", "0", "1", "a,b"}}, after = {{"T", "0", "0", "0", "1,a", "b"}};
  const std::vector<Difference> expected = {
      {DifferenceKind::Changed, 0, 0, {{Field::Player, "1", "1,a"}, {Field::Name, "a,b", "b"}}}};
  EXPECT_EQ(compare(tableOf(before), tableOf(after)), expected);
}

// The plain searches the fast one must agree with.

// Every longest common subsequence tried: the first by length, then by
// before's indices, then by after's.
Pairs bruteForceKept(const std::string& a, const std::string& b) {
  Pairs best, current;
  const auto better = [](const Pairs& x, const Pairs& y) {
    if (x.size() != y.size()) return x.size() > y.size();
    std::vector<std::size_t> xb, yb, xa, ya;
    for (const auto& [i, j] : x) xb.push_back(i), xa.push_back(j);
    for (const auto& [i, j] : y) yb.push_back(i), ya.push_back(j);
    return xb != yb ? xb < yb : xa < ya;
  };
  const auto search = [&](auto& self, std::size_t i0, std::size_t j0) -> void {
    if (better(current, best)) best = current;
    for (std::size_t i = i0; i < a.size(); ++i) {
      for (std::size_t j = j0; j < b.size(); ++j) {
        if (a[i] != b[j]) continue;
        current.emplace_back(i, j);
        self(self, i + 1, j + 1);
        current.pop_back();
      }
    }
  };
  search(search, 0, 0);
  return best;
}

// The length table over every pair of suffixes, then at each step the
// smallest before index, and for it the smallest after index, that still
// leaves a longest subsequence.
Pairs tableKept(const std::string& a, const std::string& b) {
  const std::size_t n = a.size(), m = b.size();
  std::vector<std::vector<std::size_t>> length(n + 1, std::vector<std::size_t>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      length[i][j] = a[i] == b[j] ? length[i + 1][j + 1] + 1 : std::max(length[i + 1][j], length[i][j + 1]);
    }
  }
  Pairs kept;
  for (std::size_t i = 0, j = 0; length[i][j] > 0;) {
    const std::size_t need = length[i][j];
    bool found = false;
    for (std::size_t x = i; x < n && !found; ++x) {
      for (std::size_t y = j; y < m && !found; ++y) {
        if (a[x] == b[y] && length[x + 1][y + 1] + 1 == need) {
          kept.emplace_back(x, y);
          i = x + 1, j = y + 1, found = true;
        }
      }
    }
  }
  return kept;
}

// Rows from letters: the letter's case gives the type, so that rows of one
// type pair up in the gaps too.
Rows typedRowsOf(const std::string& letters) {
  Rows rows;
  for (const char c : letters) {
    const bool upper = c >= 'A' && c <= 'Z';
    rows.push_back({upper ? "Upper" : "Lower", "0", "0", "0", "1", std::string(1, c)});
  }
  return rows;
}

// The whole comparison from kept pairs: each gap's rows paired by type,
// first free with first free.
std::vector<Difference> plainCompare(const Rows& before, const Rows& after, const Pairs& kept) {
  std::vector<Difference> differences;
  const auto gap = [&](std::size_t i0, std::size_t i1, std::size_t j0, std::size_t j1) {
    std::vector<bool> used(after.size());
    for (std::size_t i = i0; i < i1; ++i) {
      std::size_t j = j0;
      while (j < j1 && (used[j] || after[j][0] != before[i][0])) ++j;
      if (j == j1) {
        differences.push_back({DifferenceKind::Removed, i, std::nullopt, {}});
        continue;
      }
      used[j] = true;
      Difference change{DifferenceKind::Changed, i, j, {}};
      for (std::size_t f = 0; f < 6; ++f) {
        if (before[i][f] != after[j][f]) change.fields.push_back({static_cast<Field>(f), before[i][f], after[j][f]});
      }
      differences.push_back(change);
    }
    for (std::size_t j = j0; j < j1; ++j) {
      if (!used[j]) differences.push_back({DifferenceKind::Added, std::nullopt, j, {}});
    }
  };
  std::size_t i = 0, j = 0;
  for (const auto& [x, y] : kept) {
    gap(i, x, j, y);
    i = x + 1, j = y + 1;
  }
  gap(i, before.size(), j, after.size());
  return differences;
}

// Both searches: over rows as stored, and (with no room for the first) over
// ids of the rows both tables hold.
void expectAgreement(const std::string& a, const std::string& b, const Pairs& kept) {
  const Rows before = typedRowsOf(a), after = typedRowsOf(b);
  const Table beforeTable = tableOf(before), afterTable = tableOf(after);
  const std::vector<Difference> expected = plainCompare(before, after, kept);
  ASSERT_EQ(compare(beforeTable, afterTable), expected) << a << " -> " << b;
  ASSERT_EQ(detail::compareWithin(beforeTable, afterTable, 0), expected) << a << " -> " << b << " by ids";
}

// Every string over `alphabet` up to `longest` letters.
std::vector<std::string> everyString(const std::string& alphabet, std::size_t longest) {
  std::vector<std::string> all = {""};
  for (std::size_t from = 0; from < all.size(); ++from) {
    if (all[from].size() == longest) continue;
    for (const char c : alphabet) all.push_back(all[from] + c);
  }
  return all;
}

TEST(Comparison, AgreesWithTheDefinitionOnEveryShortPair) {
  const std::vector<std::string> strings = everyString("aAb", 4);
  for (const std::string& a : strings) {
    for (const std::string& b : strings) {
      const Pairs kept = bruteForceKept(a, b);
      ASSERT_EQ(tableKept(a, b), kept) << a << " -> " << b;
      expectAgreement(a, b, kept);
    }
  }
}

TEST(Comparison, AgreesWithTheLengthTableOnRandomTables) {
  std::mt19937 random(29);
  for (int round = 0; round < 3000; ++round) {
    // After's letters partly other than before's: rows only one table holds.
    const auto letters = [&](std::size_t count, std::size_t from) {
      const std::string alphabet = std::string("aAbBcCdD").substr(from, 2 + round % 5);
      std::string s;
      for (std::size_t i = 0; i < count; ++i) s += alphabet[random() % alphabet.size()];
      return s;
    };
    const std::string a = letters(random() % 40, 0), b = letters(random() % 40, round % 3);
    expectAgreement(a, b, tableKept(a, b));
  }
}

TEST(Comparison, AgreesWithTheLengthTableOnLongTablesWithFewEdits) {
  // Long runs of few distinct rows, where the ties are many.
  std::mt19937 random(2029);
  for (int round = 0; round < 20; ++round) {
    std::string a;
    for (int i = 0; i < 1500; ++i) a += "aAbB"[random() % (round % 2 == 0 ? 2 : 4)];
    std::string b = a;
    for (int edit = 0; edit < 1 + round; ++edit) {
      const std::size_t at = random() % (b.size() + 1);
      switch (random() % 3) {
        case 0: b.insert(at, 1, "aAbBc"[random() % 5]); break;
        case 1: if (at < b.size()) b.erase(at, 1); break;
        default: if (at < b.size()) b[at] = "aAbBc"[random() % 5];
      }
    }
    expectAgreement(a, b, tableKept(a, b));
  }
}

}  // namespace
}  // namespace objtable
