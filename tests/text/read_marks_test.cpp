// Read marks: kidoku.dat written during a long click wait and read back by the next run, skip
// mode stopping at the first unread statement, and its refusal on unread text.
#include <gtest/gtest.h>

#include <fstream>

#include "text/read_marks.h"
#include "text/text_support.h"

namespace tesmark::testing {
namespace {

const char* kDefine = "kidokuskip\n";
const char* kScript = "!s0あ@\n!s0い@\n!s0う@\n!s0え@\nmov %0,1";

int positionOf(const Engine& e, const std::string& utf8) {
  const std::string sjis = platform::utf8ToSjis(utf8);
  const char* data = reinterpret_cast<const char*>(e.script.data());
  return static_cast<int>(std::string_view(data, e.script.length).find(sjis));
}

TEST(ReadMarks, WrittenDuringAWaitAndReadBack) {
  GameFolder folder;
  folder.write("0.txt", textGame(kScript, kDefine));
  // Two waits are clicked through; the third lasts more than a second, so the marks are written.
  RunResult first = runTextGame(folder, "2000 click 5 5\n3000 click 5 5\n", {}, 10000);
  ASSERT_EQ(first.status, 3) << first.errorMessage;
  std::ifstream in(folder.dir / "kidoku.dat", std::ios::binary);
  ASSERT_TRUE(in.good());
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.size(), static_cast<size_t>(first.engine->script.length) / 8);
  EXPECT_EQ(bytes, first.engine->text.readMarks);
  const int u = positionOf(*first.engine, "!s0う@"), e = positionOf(*first.engine, "!s0え@");
  EXPECT_TRUE(isRead(*first.engine, u));
  EXPECT_FALSE(isRead(*first.engine, e));
  EXPECT_EQ(bytes[u / 8] >> (u % 8) & 1, 1);

  // The next run skips what was read and stops at the first unread statement: the line feed
  // after う's wait, which the first run never passed.
  RunResult second = runTextGame(folder, "2000 menu 40006\n", {}, 10000);
  EXPECT_EQ(second.status, 3);
  EXPECT_EQ(second.lines.size(), 4u);
  EXPECT_FALSE(second.engine->input.skipMode);
  EXPECT_EQ(second.num(0), 0);
}

TEST(ReadMarks, SkipIsRefusedOnUnreadText) {
  GameFolder folder;
  folder.write("0.txt", textGame(kScript, kDefine));
  RunResult r = runTextGame(folder, "2000 menu 40006\n", {}, 10000);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.lines.size(), 1u);
  // With kidokumode off the same request skips everything.
  folder.write("0.txt", textGame(std::string("kidokumode 0\n") + kScript, kDefine));
  RunResult off = runTextGame(folder, "2000 menu 40006\n", {}, 10000);
  EXPECT_EQ(off.status, 0);
  EXPECT_EQ(off.num(0), 1);
}

TEST(ReadMarks, NoBitmapWithoutKidokuskip) {
  RunResult r = runText("!s0あ");
  ASSERT_EQ(r.status, 0);
  EXPECT_FALSE(isRead(*r.engine, 0));
  EXPECT_TRUE(skipAllowed(*r.engine));
}

}  // namespace
}  // namespace tesmark::testing
