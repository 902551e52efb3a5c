// The export's case tables through the writer: object_table_test.cpp is
// built a second time with this in the place of exportCase, so every
// container of its tables is rewritten with no change (the document byte
// for byte) and with one change of each kind (the expected splice exactly,
// reading back), or refused as a source that does not read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/document_text.h"
#include "expected_rewrite.h"
#include "instruction_sets.h"
#include "objtable/objtable.h"
#include "structural/object_scan.h"
#include "writer/run_places.h"

namespace objtable::testing {
namespace {

// The rewrite splices at the objects the structural reader says it read:
// through any window and any kernel, where the writer's own scan of the
// whole document finds them.
void expectObjectsWhereTheScanFindsThem(std::string_view document) {
  const std::vector<writer::ObjectPlace> places = writer::locateRuns(document).objects;
  for (const InstructionSet kernel : instructionSetsHere()) {
    for (const std::size_t window : {std::size_t{1}, std::size_t{5}, std::size_t{64}, std::size_t{4097},
                                     DocumentText::DefaultWindowSize}) {
      DocumentText text(document, window);
      writer::SpanSink told;
      structural::scanObjectTableWith(kernel, text, told);
      ASSERT_EQ(told.spans.size(), places.size()) << instructionSetName(kernel) << ", window " << window;
      for (std::size_t i = 0; i < places.size(); ++i) {
        EXPECT_EQ(told.spans[i].begin, places[i].begin) << "object " << i << ", window " << window;
        EXPECT_EQ(told.spans[i].end, places[i].end) << "object " << i << ", window " << window;
      }
    }
  }
}

}  // namespace

void rewriteEveryCase(std::string_view, std::string_view container, std::string_view) {
  const std::span<const std::byte> source(reinterpret_cast<const std::byte*>(container.data()), container.size());
  const Result read = readBytes(source);
  if (!read) {
    const WriteResult written = rewriteBytes(source, Edit());
    EXPECT_EQ(written.outcome(), WriteOutcome::SourceFailed);
    EXPECT_EQ(written.source().message(), read.message());
    return;
  }
  const DocumentResult document = readDocumentBytes(source);
  ASSERT_TRUE(document);
  const auto rewritten = [&](const std::vector<TestChange>& changes) {
    const WriteResult written = rewriteBytes(source, editOf(changes));
    EXPECT_TRUE(written) << written.message();
    const DocumentResult out = readDocumentBytes(written.bytes());
    EXPECT_TRUE(readBytes(written.bytes())) << readBytes(written.bytes()).message();
    return std::string(out.document());
  };
  expectObjectsWhereTheScanFindsThem(document.document());
  EXPECT_EQ(rewritten({}), document.document());
  const std::size_t n = read.table().size();
  if (n == 0) return;
  std::vector<std::vector<TestChange>> kinds = {
      {{TestChange::Remove, 0, 0, {}}},
      {{TestChange::Remove, n - 1, 0, {}}},
      {{TestChange::Insert, 0, n - 1, {{Field::Name, "Copy"}}}},
      {{TestChange::Insert, n, 0, {{Field::Type, "Gate"}, {Field::PosY, "-1.5"}}}},
      {{TestChange::Set, n / 2, 0, {{Field::Name, ""}}}},
  };
  for (const Field field : {Field::Type, Field::PosX, Field::PosY, Field::Orientation, Field::Player, Field::Name}) {
    kinds.push_back({{TestChange::Set, n - 1, 0, {{field, "A &amp; b>"}}}});
  }
  for (const auto& changes : kinds) {
    const bool laterName = changes[0].kind == TestChange::Set && changes[0].values[0].second.empty();
    if (laterName) {
      // A name whose element holds a later run cannot be emptied.
      const WriteResult written = rewriteBytes(source, editOf(changes));
      if (!written) {
        EXPECT_EQ(written.refusal()->reason, RefusalReason::NameWouldShift);
        continue;
      }
    }
    EXPECT_EQ(rewritten(changes), expectedDocument(document.document(), changes));
  }
}

}  // namespace objtable::testing
