// The writer: each kind of change against the exact document it must give,
// the header and what follows the payload kept, the refusals with their
// words, and saving through rewriteFile.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "container_builder.h"
#include "expected_rewrite.h"
#include "objtable/objtable.h"

#if !defined(_WIN32)
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace objtable {
namespace {

using testing::TestChange;

// Views the same bytes without copying, so the text must outlive the span.
std::span<const std::byte> asBytes(std::string_view text) {
  return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}
// Copies the bytes into a string so that whole outputs can be compared and sliced with substr.
std::string asText(std::span<const std::byte> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// One object on a line, its seven children as the reader counts them (a
// health 4th and tags 6th, which it skips).
std::string object(std::string_view type, std::string_view x, std::string_view y, std::string_view name) {
  // For example, object("Rock","3","4","") reads back as Object{"Rock","3","4","0","1",""}. The
  // orientation is always 0 and the player always 1.
  return "<O><a>" + std::string(type) + "</a><p><x>" + std::string(x) + "</x><y>" + std::string(y) +
         "</y></p><o>0</o><h></h><pl>1</pl><g></g><n>" + std::string(name) + "</n></O>";
}

std::string listOf(const std::vector<std::string>& objects) {
  // Each object sits on its own line indented by two spaces. An empty list gives "<L>\n </L>".
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<M>\n <I><T>t</T></I>\n <L>";
  for (const std::string& o : objects) text += "\n  " + o;
  return text + "\n </L>\n</M>\n";
}

// The three objects are a named one, one with an empty name and one whose name holds an entity
// reference kept as written.
const std::string Tree = object("Tree", "1", "2", "Oak");
const std::string Rock = object("Rock", "3", "4", "");
const std::string Well = object("Well", "5", "6", "Fish &amp; Salt");
const std::string Source = listOf({Tree, Rock, Well});

std::string documentAfter(const std::string& document, const Edit& edit) {
  // Builds a fresh container and returns the rewritten document. Failures are reported, but a
  // string is still returned, so the caller's comparison shows what came back.
  const WriteResult written = rewriteBytes(asBytes(testing::containerOf(document)), edit);
  EXPECT_TRUE(written) << written.message();
  const DocumentResult out = readDocumentBytes(written.bytes());
  EXPECT_TRUE(out) << out.message();
  return std::string(out.document());
}

TEST(Rewrite, NoChangeGivesTheDocumentByteForByte) {
  // The inputs are a one-object list, an empty list, bytes before the declaration with text after
  // the root element, and documentOf's own form.
  for (const std::string& document :
       {Source, listOf({Tree}), listOf({}), std::string("\xEF\xBB\xBF") + Source + "trailing \x80 text",
        testing::documentOf({{"A", "1", "2", "0", "1", "x &lt; y"}, {"B", "3", "4", "90", "2", ""}})}) {
    // An empty edit must give back every byte, so the writer keeps unchanged text rather than
    // writing the document out again.
    EXPECT_EQ(documentAfter(document, Edit{}), document);
  }
}

// A named case: its changes are applied in the order given, and the whole document they must give
// is spelled out.
struct KindCase {
  const char* name;
  std::vector<TestChange> changes;
  std::string expected;
};

TEST(Rewrite, EachKindOfChange) {
  // In insert, before is a position among the source's objects and like is the source object that
  // is copied, with the values given replacing its own.
  const auto set = [](std::size_t o, Field f, std::string v) { return TestChange{TestChange::Set, o, 0, {{f, v}}}; };
  const auto remove = [](std::size_t o) { return TestChange{TestChange::Remove, o, 0, {}}; };
  const auto insert = [](std::size_t before, std::size_t like, std::vector<std::pair<Field, std::string>> values) {
    return TestChange{TestChange::Insert, before, like, std::move(values)};
  };
  // The explicit length of 5 keeps the NUL and the bytes after it in the type.
  const std::string nulType = object(std::string("Tr\0ee", 5), "1", "2", "Oak");
  // Worked cases: insert(0, 2, Name New) puts a copy of Well before Tree. insert(3, 1) with 3
  // objects appends a copy of Rock. A removed object can still be copied, and several inserts at
  // one point come out in the order given.
  const KindCase cases[] = {
      {"set a value", {set(0, Field::Type, "Pine")}, listOf({object("Pine", "1", "2", "Oak"), Rock, Well})},
      {"set the position", {set(2, Field::PosX, "-7.5"), set(2, Field::PosY, "8")},
       listOf({Tree, Rock, object("Well", "-7.5", "8", "Fish &amp; Salt")})},
      {"the last set wins", {set(1, Field::Type, "A"), set(1, Field::Type, "B")},
       listOf({Tree, object("B", "3", "4", ""), Well})},
      {"a name where there was none", {set(1, Field::Name, "Grey")}, listOf({Tree, object("Rock", "3", "4", "Grey"), Well})},
      {"a name removed", {set(0, Field::Name, "")}, listOf({object("Tree", "1", "2", ""), Rock, Well})},
      {"text kept as written", {set(0, Field::Name, "A &amp; B > C")},
       listOf({object("Tree", "1", "2", "A &amp; B > C"), Rock, Well})},
      {"remove the middle", {remove(1)}, listOf({Tree, Well})},
      {"remove the first", {remove(0)}, listOf({Rock, Well})},
      {"remove the last", {remove(2)}, listOf({Tree, Rock})},
      {"remove the first two", {remove(1), remove(0)}, listOf({Well})},
      {"remove all", {remove(0), remove(1), remove(2)},
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<M>\n <I><T>t</T></I>\n <L>\n  </L>\n</M>\n"},
      {"insert first", {insert(0, 2, {{Field::Name, "New"}})},
       listOf({object("Well", "5", "6", "New"), Tree, Rock, Well})},
      {"insert in the middle", {insert(1, 0, {{Field::PosX, "9"}})},
       listOf({Tree, object("Tree", "9", "2", "Oak"), Rock, Well})},
      {"append", {insert(3, 1, {})}, listOf({Tree, Rock, Well, Rock})},
      {"several at one point, in order", {insert(1, 0, {{Field::Type, "A"}}), insert(1, 0, {{Field::Type, "B"}})},
       listOf({Tree, object("A", "1", "2", "Oak"), object("B", "1", "2", "Oak"), Rock, Well})},
      {"a copy of a removed object", {remove(0), insert(3, 0, {})}, listOf({Rock, Well, Tree})},
      {"insert in place of a removed first", {remove(0), insert(1, 2, {})}, listOf({Well, Rock, Well})},
      {"remove all, insert one", {remove(0), remove(1), remove(2), insert(0, 1, {})}, listOf({Rock})},
  };
  // Each case is checked twice: against the writer, and against testing::expectedDocument. This
  // pins the model that every_case relies on to these same texts.
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(documentAfter(Source, testing::editOf(c.changes)), c.expected);
    EXPECT_EQ(testing::expectedDocument(Source, c.changes), c.expected);
  }
  // A run cut by a NUL is replaced whole: the bytes after the NUL go too.
  EXPECT_EQ(documentAfter(listOf({nulType}), Edit().set(0, Field::Type, "Pine")), listOf({object("Pine", "1", "2", "Oak")}));
}

TEST(Rewrite, ReadsBackWithTheChanges) {
  // One edit mixes a set, a remove and an insert, and the result is checked by reading the new
  // container back.
  const WriteResult written =
      rewriteBytes(asBytes(testing::containerOf(Source)),
                   Edit().set(0, Field::Name, "Elm").remove(1).insert(3, 2, {{Field::Type, "Gate"}, {Field::Name, "East"}}));
  ASSERT_TRUE(written) << written.message();
  const Result back = readBytes(written.bytes());
  ASSERT_TRUE(back) << back.message();
  ASSERT_EQ(back.table().size(), 3u);
  EXPECT_EQ(back.table()[0], (Object{"Tree", "1", "2", "0", "1", "Elm"}));
  EXPECT_EQ(back.table()[1], (Object{"Well", "5", "6", "0", "1", "Fish &amp; Salt"}));
  // The copy of Well appended at the end keeps Well's position 5, 6 and takes the new type and
  // name.
  EXPECT_EQ(back.table()[2], (Object{"Gate", "5", "6", "0", "1", "East"}));
}

// The header's uninterpreted fields and the section length's excess are the
// source's; the sizes are the new payload's; what followed the payload
// follows it still; bytes inside the payload after its stream are dropped.
TEST(Rewrite, KeepsTheHeaderAndWhatFollowsThePayload) {
  // The source's header fields that the writer must keep are given distinct values so that any
  // change to them shows.
  const std::string stream = testing::compressBytes(Source);
  testing::HeaderFields fields;
  fields.firstUninterpreted = 0x11223344;
  fields.thirdUninterpreted = 0x55667788;
  fields.lastUninterpreted = 0x99AABBCC;
  // The compressed size covers the stream plus "pad", so those three bytes lie inside the payload
  // after the stream ends. "TRAILER" lies past the payload.
  fields.compressedSize = static_cast<std::uint32_t>(stream.size() + 3);
  fields.sectionLength = static_cast<std::uint32_t>(stream.size() + 3 + 12 + 40);
  const std::string source = testing::containerWithPayload(stream + "pad" + "TRAILER", Source.size(), fields);
  // Level 0 stores the data, and the others compress it to differing degrees.
  for (const int level : {0, 1, 6, 9}) {
    SCOPED_TRACE(level);
    const WriteResult written = rewriteBytes(asBytes(source), Edit().set(0, Field::Type, "Pine"), {level});
    ASSERT_TRUE(written) << written.message();
    const std::string out = asText(written.bytes());
    const auto field = [&](std::size_t at) {
      std::uint32_t value;
      std::memcpy(&value, out.data() + at, 4);
      return value;
    };
    // The first 36 bytes, and bytes 48 to 51, come from the source unchanged.
    EXPECT_EQ(out.substr(0, 36), source.substr(0, 36));
    EXPECT_EQ(out.substr(48, 4), source.substr(48, 4));
    // The section length keeps the source's excess of 52 over the compressed size.
    EXPECT_EQ(field(36), field(40) + 12 + 40);
    // The 52-byte header and the 7-byte trailer are subtracted, so the compressed size is exactly
    // the new stream and "pad" is gone.
    EXPECT_EQ(field(40), out.size() - 52 - 7);
    // "Pine" and "Tree" are both 4 bytes, so the inflated size stays Source.size().
    EXPECT_EQ(field(44), Source.size());
    EXPECT_EQ(out.substr(out.size() - 7), "TRAILER");
    const Result back = readBytes(written.bytes());
    ASSERT_TRUE(back) << back.message();
    EXPECT_EQ(back.table()[0].type, "Pine");
  }
}

TEST(Rewrite, SourceThatDoesNotReadIsNotRewritten) {
  // Cutting the text at 80 bytes falls inside the first object, so the container unpacks but the
  // document does not read.
  const std::string broken = testing::containerOf(listOf({Tree}).substr(0, 80));
  const WriteResult written = rewriteBytes(asBytes(broken), Edit());
  EXPECT_EQ(written.outcome(), WriteOutcome::SourceFailed);
  EXPECT_EQ(written.source().outcome(), Outcome::DocumentError);
  EXPECT_TRUE(written.bytes().empty());
  // The message is the read failure's own message after the prefix "source not read: ".
  EXPECT_EQ(written.message(), "source not read: " + readBytes(asBytes(broken)).message());
  // Three bytes are far too short for a container, so the container is rejected before any
  // document is read.
  EXPECT_EQ(rewriteBytes(asBytes(std::string_view("QZF")), Edit()).source().outcome(), Outcome::ContainerRejected);
}

struct RefusalCase {
  Edit edit;
  std::string message;
};

// Each message names the object, or the insertion point with its copied object, then the field
// where there is one, then the reason. The index static_cast<size_t>(-1) is printed as the
// unsigned value.
TEST(Rewrite, Refusals) {
  const std::string container = testing::containerOf(Source);
  const std::string hasLaterName = testing::containerOf(listOf({object("Tree", "1", "2", "Oak<b></b>Elm")}));
  RefusalCase cases[] = {
      {Edit().set(3, Field::Type, "A"), "refused: object 3: no such object"},
      {Edit().set(static_cast<std::size_t>(-1), Field::Type, "A"), "refused: object 18446744073709551615: no such object"},
      {Edit().remove(1).set(1, Field::Name, "A"), "refused: object 1: the object is removed"},
      {Edit().remove(1).remove(1), "refused: object 1: the object is already removed"},
      {Edit().set(0, Field::Name, "a<b"), "refused: object 0, Name: the value holds '<', which would end it"},
      {Edit().set(0, Field::Name, std::string_view("a\0b", 3)),
       "refused: object 0, Name: the value holds a NUL byte, which would cut it"},
      {Edit().set(0, Field::Player, " 1"), "refused: object 0, Player: the value begins with whitespace, which the reader drops"},
      {Edit().set(0, Field::Player, "\t1"), "refused: object 0, Player: the value begins with whitespace, which the reader drops"},
      {Edit().set(0, Field::Name, std::string(4097, 'x')), "refused: object 0, Name: the value is over 4096 bytes"},
      {Edit().set(0, Field::PosY, ""), "refused: object 0, PosY: the value is empty, and the reader needs its text"},
      {Edit().insert(4, 0, {}),
       "refused: insertion before object 4 (a copy of object 0): no such place: an insertion goes before object 0 to "
       "the number of objects"},
      {Edit().insert(1, 3, {}), "refused: insertion before object 1 (a copy of object 3): no such object"},
      {Edit().insert(0, 0, {{Field::Orientation, ""}}),
       "refused: insertion before object 0 (a copy of object 0), Orientation: the value is empty, and the reader needs its text"},
  };
  // A refusal writes nothing, so no bytes come back.
  for (RefusalCase& c : cases) {
    SCOPED_TRACE(c.message);
    const WriteResult written = rewriteBytes(asBytes(container), c.edit);
    EXPECT_EQ(written.outcome(), WriteOutcome::Refused);
    EXPECT_TRUE(written.bytes().empty());
    EXPECT_EQ(written.message(), c.message);
  }
  // Exactly 4096 bytes, trailing whitespace and an empty name read back.
  EXPECT_TRUE(rewriteBytes(asBytes(container), Edit().set(0, Field::Name, std::string(4096, 'x')).set(1, Field::Type, "a ")
                                                   .set(2, Field::Name, "")));
  // The name element holds text after a child element, so emptying the name would make "Elm" the
  // name on reading.
  const WriteResult shift = rewriteBytes(asBytes(hasLaterName), Edit().set(0, Field::Name, ""));
  EXPECT_EQ(shift.message(), "refused: object 0, Name: an empty name would make the element's next text the name");
  // A copy of object 0 carries the same element, so an empty name is refused for the insertion
  // too.
  EXPECT_EQ(rewriteBytes(asBytes(hasLaterName), Edit().insert(0, 0, {{Field::Name, ""}})).outcome(), WriteOutcome::Refused);
  // Accepted, because the object is also removed and so its name is never written.
  EXPECT_TRUE(rewriteBytes(asBytes(hasLaterName), Edit().set(0, Field::Name, "").remove(0)));
  // Even insert(0, 0) is refused on an empty list, because there is no object 0 to copy.
  const WriteResult empty = rewriteBytes(asBytes(testing::containerOf(listOf({}))), Edit().insert(0, 0, {}));
  EXPECT_EQ(empty.message(), "refused: insertion before object 0 (a copy of object 0): the map has no object to copy");
  const WriteResult level = rewriteBytes(asBytes(container), Edit(), {10});
  EXPECT_EQ(level.message(), "refused: the compression level is not one of 0 to 9");
  EXPECT_EQ(level.refusal()->reason, RefusalReason::BadLevel);
  // The set is accepted and the remove is refused, so the refusal reports change 1 (counted from
  // zero) and object 7.
  const WriteResult second = rewriteBytes(asBytes(container), Edit().set(0, Field::Type, "A").remove(7));
  ASSERT_TRUE(second.refusal());
  EXPECT_EQ(second.refusal()->change, 1u);
  EXPECT_EQ(second.refusal()->object, 7u);
}

TEST(CheckedEdit, RefusesAtTheChangeAndKeepsTheEditAsItWas) {
  // Checks changes against a count of two objects, with no source.
  CheckedEdit edit(2);
  // An accepted change gives an empty optional; a refused one gives its refusal.
  EXPECT_FALSE(edit.set(0, Field::Name, "A"));
  const auto refused = edit.set(1, Field::Type, "");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->field, Field::Type);
  EXPECT_EQ(refused->reason, RefusalReason::Empty);
  // The refused change is not added, so the edit still holds one change.
  EXPECT_EQ(edit.edit().size(), 1u);
  EXPECT_FALSE(edit.remove(1));
  EXPECT_EQ(edit.remove(1)->reason, RefusalReason::RemovedTwice);
  // 2 equals the object count, so this insertion appends.
  EXPECT_FALSE(edit.insert(2, 1));
  // The edit now holds the set, the remove and the insert.
  EXPECT_EQ(edit.edit().size(), 3u);
}

// The source inflated once: its table and its rewrites from the one
// document, as readBytes and rewriteBytes give them.
TEST(EditSource, ReadsAndRewritesAsTheOneShotCalls) {
  // The trailing "after" checks that bytes past the container are carried into every rewrite.
  const std::string container = testing::containerOf(Source) + "after";
  EditSource source(asBytes(container));
  ASSERT_TRUE(source.ok());
  EXPECT_EQ(source.objects(), 3u);
  const Result once = readBytes(container);
  EXPECT_TRUE(std::equal(source.read().table().begin(), source.read().table().end(), once.table().begin(),
                         once.table().end()));
  const Edit edit = Edit().set(1, Field::Name, "Cliff").remove(0).insert(3, 2, {{Field::PosX, "9"}});
  for (const int level : {0, 6}) {
    // A rewrite from the held source must match the one-shot rewriteBytes byte for byte at each
    // level.
    const WriteResult spliced = source.rewrite(edit, {level});
    ASSERT_TRUE(spliced) << spliced.message();
    EXPECT_EQ(asText(spliced.bytes()), asText(rewriteBytes(asBytes(container), edit, {level}).bytes()));
  }
  EXPECT_TRUE(source.rewrite(Edit()));  // the source is held, not used up
  // takeRead moves the table out, and later rewrites still work, because the rewrite uses the held
  // source.
  const Result kept = source.takeRead();
  EXPECT_EQ(kept.table().size(), 3u);
  EXPECT_EQ(source.rewrite(Edit().set(0, Field::Type, "A")).outcome(), WriteOutcome::Written);
  // A bad level is still refused with BadLevel.
  EXPECT_EQ(source.rewrite(Edit(), {10}).refusal()->reason, RefusalReason::BadLevel);
}

// The new payload is deflated piece by piece as it is spliced; at every
// level it must be the one stream that deflating the whole new document
// gives (what packDocument writes), header and all. The map is large enough
// for many blocks and for zlib's window to slide, and the changes cut the
// input into pieces of every size, down to one byte.
TEST(Rewrite, PiecesDeflateAsTheWholeDocument) {
  std::vector<std::string> objects;
  // The fixed seed gives the same map and the same edit on every run.
  std::mt19937 random(7);
  for (int i = 0; i < 4000; ++i) {
    // Every fifth object has an empty name.
    const std::string name = i % 5 == 0 ? std::string() : std::to_string(random() % 97).append("N");
    objects.push_back(object(i % 3 == 0 ? "Tree" : "Rock", std::to_string(random() % 1000), std::to_string(random()), name));
  }
  const std::string document = listOf(objects);
  const std::string container = testing::containerOf(document) + "after";
  Edit edit;
  // Steps of 1 to 40 put some changes next to each other and others far apart. Each name is either
  // 1 byte or 1 to 300 repeated letters.
  for (std::size_t i = 0; i < objects.size(); i += 1 + random() % 40) {
    edit.set(i, Field::Name, random() % 2 ? "x" : std::string(1 + random() % 300, 'a' + random() % 26));
  }
  // Removes and inserts at both ends of the list.
  edit.remove(1).remove(objects.size() - 1).insert(0, 5, {{Field::PosX, "1"}}).insert(objects.size(), 2);
  const EditSource held(asBytes(container));
  for (int level = 0; level <= 9; ++level) {
    SCOPED_TRACE(level);
    const WriteResult written = rewriteBytes(asBytes(container), edit, {level});
    ASSERT_TRUE(written) << written.message();
    const std::string rewritten(readDocumentBytes(written.bytes()).document());
    PackOptions options;
    options.level = level;
    // packDocument takes the source as like, and the writer's output must equal its output with
    // the source's trailing bytes appended.
    options.like = asBytes(container);
    const PackResult whole = packDocument(rewritten, options);
    ASSERT_TRUE(whole) << whole.message();
    EXPECT_EQ(asText(written.bytes()), asText(whole.bytes()) + "after");
    EXPECT_EQ(asText(held.rewrite(edit, {level}).bytes()), asText(written.bytes()));
  }
}

TEST(EditSource, ASourceThatDoesNotReadSaysWhy) {
  // "</b>" does not close "<a>", so the second object cannot be read.
  const std::string broken = testing::containerOf(listOf({Tree, "<O><a>x</b></O>"}));
  EditSource source(asBytes(broken));
  EXPECT_FALSE(source.ok());
  EXPECT_EQ(source.read().outcome(), Outcome::DocumentError);
  EXPECT_EQ(source.read().message(), readBytes(broken).message());
  EXPECT_EQ(source.rewrite(Edit()).outcome(), WriteOutcome::SourceFailed);
  // 60 bytes keep the 52-byte header but cut the payload short, so the container itself is
  // rejected.
  EditSource truncated(asBytes(std::string_view(broken).substr(0, 60)));
  EXPECT_FALSE(truncated.ok());
  EXPECT_EQ(truncated.read().outcome(), Outcome::ContainerRejected);
}

// Against the source's places, an emptied Name over a later text is
// refused at the change, not at the rewrite.
TEST(CheckedEdit, KnowsTheSourcesLaterNames) {
  // The first object's name has later text; Rock's name is empty but has none.
  const std::string container = testing::containerOf(listOf({object("Tree", "1", "2", "Oak<b></b>Elm"), Rock}));
  EditSource source(asBytes(container));
  ASSERT_TRUE(source.ok());
  // Built from the source, so it knows which names have later text.
  CheckedEdit edit(source);
  const auto shift = edit.set(0, Field::Name, "");
  ASSERT_TRUE(shift);
  EXPECT_EQ(shift->message(), "object 0, Name: an empty name would make the element's next text the name");
  // valueRefusalAt checks a value without adding a change.
  EXPECT_EQ(edit.valueRefusalAt(0, Field::Name, ""), RefusalReason::NameWouldShift);
  EXPECT_FALSE(edit.valueRefusalAt(0, Field::Name, "Ash"));
  EXPECT_FALSE(edit.valueRefusalAt(1, Field::Name, ""));
  EXPECT_EQ(edit.valueRefusalAt(1, Field::Type, ""), RefusalReason::Empty);
  // The copy of object 0 with an empty name is refused, and the refusal names insertion point 2.
  const auto copied = edit.insert(2, 0, {{{Field::Name, ""}}});
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->reason, RefusalReason::NameWouldShift);
  EXPECT_EQ(copied->before, 2u);
  // Both refused changes were left out, so the edit is still empty.
  EXPECT_TRUE(edit.edit().empty());
  EXPECT_FALSE(edit.set(1, Field::Name, ""));
  EXPECT_FALSE(edit.set(0, Field::Name, "Ash"));
  EXPECT_FALSE(edit.insert(0, 1, {{{Field::Name, ""}}}));
  const WriteResult written = source.rewrite(edit.edit());
  ASSERT_TRUE(written) << written.message();
  // The copy of Rock is inserted first, so the renamed Tree is now at index 1.
  EXPECT_EQ(readBytes(asText(written.bytes())).table()[1].name, "Ash");
}

TEST(EscapeText, EscapesTheThreeMarkupCharacters) {
  // Only &, < and > are escaped; every other byte passes through unchanged.
  EXPECT_EQ(escapeText("Fish & Salt <b> \xC3\xA9"), "Fish &amp; Salt &lt;b&gt; \xC3\xA9");
  // An existing entity is escaped again, so escaping twice is not the same as escaping once.
  EXPECT_EQ(escapeText("&amp;"), "&amp;amp;");
  EXPECT_EQ(escapeText(""), "");
}

class RewriteFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name combines the run's random seed and the test name. remove_all first clears
    // anything left by an earlier run.
    folder_ = std::filesystem::temp_directory_path() /
              ("objtable-writer-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::filesystem::path folder_;
};

TEST_F(RewriteFile, OverTheSource) {
  const std::filesystem::path map = write("map.qzf", testing::containerOf(Source));
  // The source and the target are the same file.
  const WriteResult written = rewriteFile(map, map, Edit().remove(0));
  ASSERT_TRUE(written) << written.message();
  const Result back = readFile(map);
  ASSERT_TRUE(back) << back.message();
  EXPECT_EQ(back.table().size(), 2u);
  // Only the map remains, so the save left no temporary file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);
}

TEST_F(RewriteFile, FailuresLeaveTheTargetAndNothingElse) {
  const std::filesystem::path map = write("map.qzf", testing::containerOf(Source));
  // A missing source is a source failure that reports OpenFailed.
  const WriteResult missing = rewriteFile(folder_ / "none.qzf", map, Edit());
  EXPECT_EQ(missing.outcome(), WriteOutcome::SourceFailed);
  EXPECT_EQ(missing.source().outcome(), Outcome::OpenFailed);
  // A target in a folder that does not exist reports no_such_file_or_directory.
  const WriteResult noFolder = rewriteFile(map, folder_ / "absent" / "out.qzf", Edit());
  EXPECT_EQ(noFolder.outcome(), WriteOutcome::WriteFailed);
  EXPECT_EQ(noFolder.error(), std::errc::no_such_file_or_directory);
  // The empty type is refused before anything is written.
  const WriteResult refused = rewriteFile(map, map, Edit().set(0, Field::Type, ""));
  EXPECT_EQ(refused.outcome(), WriteOutcome::Refused);
  // After all three failures the folder holds only the map, and its bytes are unchanged.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);
  EXPECT_TRUE(readFile(map));
  std::ifstream in(map, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), testing::containerOf(Source));
}

#if !defined(_WIN32)
std::string contentsOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Permission bits do not stop root: the save runs as nobody in a child.
TEST_F(RewriteFile, IntoAFolderThatCannotBeWritten) {
  const std::filesystem::path closed = folder_ / "closed";
  std::filesystem::create_directory(closed);
  const std::filesystem::path map = write("map.qzf", testing::containerOf(Source));
  // The map stays readable while the folder "closed" loses its write permission.
  ASSERT_EQ(::chmod(map.c_str(), 0644), 0);
  ASSERT_EQ(::chmod(closed.c_str(), 0555), 0);
  ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // setgid comes before setuid because gid can no longer be changed once uid is dropped. Exit
    // status 77 tells the parent to skip the test.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(77);
    // The child reports the expected outcome and errno through its exit status.
    const WriteResult written = rewriteFile(map, closed / "out.qzf", Edit().remove(0));
    ::_exit(written.outcome() == WriteOutcome::WriteFailed && written.error() == std::errc::permission_denied ? 0 : 1);
  }
  // Write permission is given back after the wait so that TearDown can remove the folder.
  int status = 0;
  ::waitpid(child, &status, 0);
  ::chmod(closed.c_str(), 0755);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot run as an unprivileged user";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Not even a temporary file may be left in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(closed));
}

// A large map saved over itself, the saver killed at twenty moments spread
// over its rewrite: each time the map reads as it was or as rewritten.
TEST_F(RewriteFile, KilledAtAnyMomentLeavesOldOrNew) {
  std::vector<testing::ObjectValues> objects;
  for (int i = 0; i < 20000; ++i) {
    // The name ends with the index, for example "N42", so every object's text differs.
    testing::ObjectValues values{"Kind", std::to_string(i), "2", "0", "1", "N"};
    values.name.append(values.posX);
    objects.push_back(std::move(values));
  }
  const std::string old = testing::containerOf(testing::documentOf(objects));
  const std::filesystem::path map = write("large.qzf", old);
  Edit edit;
  // Renames every hundredth object, 200 in all.
  for (std::size_t i = 0; i < objects.size(); i += 100) edit.set(i, Field::Name, "Renamed");
  const WriteResult expected = rewriteBytes(asBytes(old), edit);
  ASSERT_TRUE(expected);
  const std::string renamed = asText(expected.bytes());
  // Times one uninterrupted save so the kills can be spread across its length.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(rewriteFile(map, map, edit));
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  std::mt19937_64 random(28);
  // For example, a save taking 10000 µs gives kill moments from 0 to 15200 µs, so some kills land
  // after the save has finished.
  std::uniform_int_distribution<std::int64_t> moment(0, took.count() * 3 / 2 + 200);
  for (int round = 0; round < 20; ++round) {
    // Every round starts again from the old map.
    write("large.qzf", old);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit skips the test framework's exit handlers in the child.
    if (child == 0) ::_exit(rewriteFile(map, map, edit) ? 0 : 1);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const std::string now = contentsOf(map);
    // Any other content means a kill left a partly written map.
    ASSERT_TRUE(now == old || now == renamed) << "round " << round << ": " << now.size() << " bytes, neither";
  }
}
#endif

}  // namespace
}  // namespace objtable
