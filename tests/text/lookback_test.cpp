// The lookback history (pages, the reset near 8500 bytes, the 10000-byte bound) and the
// lookback screen opened from a click wait.
#include <gtest/gtest.h>

#include "text/lookback.h"
#include "text/text_support.h"

namespace tesmark::testing {
namespace {

std::string pageText(const LookbackBuffer& b, int k) {
  int start = 0, end = 0;
  if (!lookbackPage(b, k, start, end)) return "<none>";
  return std::string(reinterpret_cast<const char*>(b.text.data()) + start, end - start);
}

// Each step hands over one cell of two bytes, so cells must have an even length: "aabb" makes two
// appends, and a single byte left at the end would be dropped.
void appendText(LookbackBuffer& b, std::string_view cells, bool recording = true) {
  for (size_t i = 0; i + 1 < cells.size(); i += 2) lookbackAppend(b, recording, cells[i], cells[i + 1]);
}

TEST(LookbackBuffer, PagesCountBackFromTheLastCompletedOne) {
  LookbackBuffer b;
  lookbackReset(b, true);
  EXPECT_EQ(pageText(b, 1), "<none>");
  appendText(b, "aabb");
  // A line feed is stored inside the page, which is why the page later reads "aabb\ncc".
  lookbackNewLine(b, true);
  appendText(b, "cc");
  lookbackPageBreak(b, true);
  lookbackPageBreak(b, true);  // a second mark with nothing between is not written
  appendText(b, "dd");
  lookbackPageBreak(b, true);
  // With no page mark after it, "ee" does not count as a page, so page 1 is still "dd".
  appendText(b, "ee");  // the current page, not yet complete
  EXPECT_EQ(pageText(b, 1), "dd");
  EXPECT_EQ(pageText(b, 2), "aabb\ncc");
  EXPECT_EQ(pageText(b, 3), "<none>");
}

TEST(LookbackBuffer, RecordingOffRecordsNothing) {
  LookbackBuffer b;
  lookbackReset(b, true);
  appendText(b, "aa", false);
  lookbackNewLine(b, false);
  lookbackPageBreak(b, false);
  // The one byte is what lookbackReset leaves behind; the three calls with recording off add
  // nothing to it.
  EXPECT_EQ(b.length, 1);
}

TEST(LookbackBuffer, HistoryIsDroppedAtOnceAfterAbout8500Bytes) {
  LookbackBuffer b;
  lookbackReset(b, true);
  const std::string page(998, 'x');
  // Each round adds 998 bytes and one mark, 999 in all. Starting from length 1, a reset point near
  // 8500 allows eight rounds, ending at 7993, so page 8 below is the oldest one.
  while (b.length + 999 < kLookbackResetAt) {
    appendText(b, page);
    lookbackPageBreak(b, true);
  }
  EXPECT_EQ(pageText(b, 1), page);
  EXPECT_EQ(pageText(b, 8), page);
  appendText(b, page);
  lookbackPageBreak(b, true);  // past 8500: everything goes, a fresh mark starts the buffer
  EXPECT_EQ(b.length, 1);
  EXPECT_EQ(b.text[0], kLookbackPageMark);
  // The reset also fills the rest of the buffer with spaces, tested here at both of its ends.
  EXPECT_EQ(b.text[1], ' ');
  EXPECT_EQ(b.text[kLookbackSize - 1], ' ');
  EXPECT_EQ(pageText(b, 1), "<none>");
  appendText(b, "yy");
  lookbackPageBreak(b, true);
  EXPECT_EQ(pageText(b, 1), "yy");
}

TEST(LookbackBuffer, ALongPageNeverPassesTheBuffer) {
  LookbackBuffer b;
  lookbackReset(b, true);
  appendText(b, std::string(8400, 'a'));
  lookbackPageBreak(b, true);  // just under the reset point: the next page has the rest
  // Each round offers three bytes, 6000 in all on top of about 8400, which is well past the
  // 10000-byte bound. No page break comes in between, so the appends themselves have to stop at
  // the end.
  for (int i = 0; i < 2000; ++i) {
    appendText(b, "zz");
    lookbackNewLine(b, true);
  }
  EXPECT_LE(b.length, kLookbackSize);
  // The byte just behind the usable size must still be zero, which shows that nothing was written
  // over it.
  EXPECT_EQ(b.text[kLookbackSize], 0);
  lookbackPageBreak(b, true);
  EXPECT_EQ(b.length, 1);
}

// Counts pixels of the lookback colour (yellow) in the cell at (column, row) of a picture file.
int yellowPixels(const std::string& file, int column, int row) {
  // A picture that cannot be loaded gives -1, which fails both the "more than 0" and the "equal to
  // 0" expectations.
  Surface shot;
  if (shot.loadBmpFile(file) != BmpStatus::Ok) return -1;
  int n = 0;
  // The grid starts at (8, 16) with steps of 26 and 28 pixels, so column 3 of row 0 begins at x =
  // 8 + 3 * 26 = 86.
  const int x0 = 8 + column * 26, y0 = 16 + row * 28;
  for (int y = y0; y < y0 + 26; ++y) {
    const uint8_t* p = shot.picture.row(y);
    for (int x = x0; x < x0 + 26; ++x) {
      // Pixels are three bytes with blue first: yellow needs high red and green and low blue.
      if (p[x * 3 + 2] > 150 && p[x * 3 + 1] > 150 && p[x * 3] < 100) ++n;
    }
  }
  return n;
}

// The clicks at 2000 and 3000 finish the first two pages. The wheel at 4000 then opens the
// lookback, page up goes one page further back, the click at 5000 closes it and the one at 6000
// ends the wait.
TEST(Lookback, PagesBackAndReturnsToTheWait) {
  GameFolder folder;
  folder.write("0.txt", textGame("!s0ああああ\\\n!s0あ\\\n!s0い@\nmov %0,1"));
  const std::string one = (folder.dir / "one.bmp").string(), two = (folder.dir / "two.bmp").string();
  RunResult r = runTextGame(folder,
                            "2000 click 5 5\n3000 click 5 5\n"
                            "4000 wheel 1\n4100 shot " + one + "\n"
                            "4200 keydown pageup\n4250 keyup pageup\n4300 shot " + two + "\n"
                            "5000 click 5 5\n6000 click 5 5\n",
                            {});
  ASSERT_EQ(r.status, 0) << r.errorMessage;
  EXPECT_EQ(r.num(0), 1);
  // Page 1 back holds one cell, page 2 back four.
  EXPECT_GT(yellowPixels(one, 0, 0), 0);
  EXPECT_EQ(yellowPixels(one, 1, 0), 0);
  EXPECT_GT(yellowPixels(two, 0, 0), 0);
  EXPECT_GT(yellowPixels(two, 3, 0), 0);
  EXPECT_FALSE(r.engine->text.lookbackSettings.active);
}

// If the second wheel event did not leave the lookback, the click at 4000 would be spent on
// closing it and %0 would stay unset.
TEST(Lookback, WheelTowardsThePlayerOnTheNewestPageLeaves) {
  GameFolder folder;
  folder.write("0.txt", textGame("!s0ああ\\\n!s0い@\nmov %0,1"));
  RunResult r = runTextGame(folder, "2000 click 5 5\n3000 wheel 1\n3100 wheel -1\n4000 click 5 5\n", {});
  ASSERT_EQ(r.status, 0) << r.errorMessage;
  EXPECT_EQ(r.num(0), 1);
}

// The key is held from 3100 to 3300, and the click at 4000 must find the ordinary wait again.
TEST(Lookback, EscLeavesOnceReleased) {
  GameFolder folder;
  folder.write("0.txt", textGame("!s0ああ\\\n!s0い@\nmov %0,1"));
  RunResult r = runTextGame(folder, "2000 click 5 5\n3000 wheel 1\n3100 keydown esc\n3300 keyup esc\n4000 click 5 5\n", {});
  ASSERT_EQ(r.status, 0) << r.errorMessage;
  EXPECT_EQ(r.num(0), 1);
  EXPECT_FALSE(r.engine->text.lookbackSettings.active);
}

TEST(Lookback, NothingRecordedIsRefusedAtOnce) {
  // The wheel finds no completed page; the click at 3000 then ends the wait itself.
  for (const char* body : {"!s0あ@\nmov %0,1", "lookbackoff\n!s0ああ\\\n!s0い@\nmov %0,1"}) {
    GameFolder folder;
    folder.write("0.txt", textGame(body));
    const bool paged = std::string(body).find('\\') != std::string::npos;
    // The second body has a page wait before its click wait and needs one more click, at 1500, to
    // get there.
    RunResult r = runTextGame(folder, std::string(paged ? "1500 click 5 5\n" : "") + "2000 wheel 1\n3000 click 5 5\n", {});
    ASSERT_EQ(r.status, 0) << body << ": " << r.errorMessage;
    EXPECT_EQ(r.num(0), 1);
  }
}

TEST(Lookback, ColourCommand) {
  // The commands go in as define block text, with an empty body and no events.
  RunResult r = runText("", "", "lookbackcolor #102030\nlookbackvoice \"v.wav\"\nlookbacksp 3,4\n");
  ASSERT_EQ(r.status, 0) << r.errorMessage;
  const LookbackSettings& s = r.engine->text.lookbackSettings;
  EXPECT_EQ(s.red, 0x10);
  EXPECT_EQ(s.green, 0x20);
  EXPECT_EQ(s.blue, 0x30);
  EXPECT_EQ(s.olderSprite, 3);
  EXPECT_EQ(s.newerSprite, 4);
}

}  // namespace
}  // namespace tesmark::testing
