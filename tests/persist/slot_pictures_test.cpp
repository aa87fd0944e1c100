// The slot pictures beside the saves: what each way of saving pictures, their size and
// pixels, a slot overwritten or removed, and the save/load dialog with pictures missing or
// broken.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "graphics/bmp.h"
#include "graphics/picture_helpers.h"
#include "persist/slot_pictures.h"
#include "support/script_runner.h"
#include "support/test_platform.h"

namespace tesmark::testing {
namespace {

namespace fs = std::filesystem;

constexpr Bgr kSceneA{40, 120, 200};
constexpr Bgr kSceneB{200, 40, 90};
// The message window along the bottom, clear of the top of the screen the tests look at.
constexpr const char* kWindow = "setwindow 16,400,20,2,24,24,0,4,10,0,1,#224466,0,390,639,479\n";

DibPicture readPicture(const fs::path& path) {
  DibPicture p;
  EXPECT_EQ(readBmpFile(p, path.string()), BmpStatus::Ok) << path;
  return p;
}

Bgr at(const DibPicture& p, int x, int y) {
  const uint8_t* q = p.row(y) + 3 * x;
  return {q[0], q[1], q[2]};
}

void writeScenes(const GameFolder& folder) {
  writePicture(folder, "a.bmp", 640, 480, [](int, int) { return kSceneA; });
  writePicture(folder, "b.bmp", 640, 480, [](int, int) { return kSceneB; });
}

TEST(SlotPictures, SizesKeepTheScreensAspect) {
  struct Case {
    int width, height, pictureWidth, pictureHeight;
  };
  const Case cases[] = {
      {640, 480, 160, 120}, {800, 600, 160, 120}, {1280, 720, 160, 90}, {480, 640, 90, 120},
      {100, 50, 100, 50},  // never larger than the screen
      {3000, 10, 160, 1},   {0, 480, 0, 0},
  };
  for (const Case& c : cases) {
    int w = -1, h = -1;
    slotPictureSize(c.width, c.height, w, h);
    EXPECT_EQ(w, c.pictureWidth) << c.width << "x" << c.height;
    EXPECT_EQ(h, c.pictureHeight) << c.width << "x" << c.height;
  }
}

// Every pixel is the rounded mean of the 4 x 4 block of the screen it stands for, worked out
// here from the window picture at the moment of the save.
TEST(SlotPictures, SavegamePicturesTheScreenShrunk) {
  GameFolder folder;
  writePicture(folder, "bg.bmp", 640, 480,
               [](int x, int y) { return Bgr{uint8_t(x * 7), uint8_t(y ^ x), uint8_t(x * y / 9)}; });
  folder.write("0.txt", oneFileGame(std::string(kWindow) + "bg \"bg.bmp\",1\n文字です。\nsavegame 1"));
  RunResult r = runGameHeadless(folder, "");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  const platform::PixelView shown = r.headless->windowPicture();
  const DibPicture p = readPicture(folder.dir / "save1_thumb.bmp");
  ASSERT_EQ(p.width, 160);
  ASSERT_EQ(p.height, 120);
  ASSERT_EQ(p.bitCount(), 24);
  int differing = 0;
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 160; ++x) {
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = 0; dy < 4; ++dy) {
          for (int dx = 0; dx < 4; ++dx) sum += shown.row(4 * y + dy)[(4 * x + dx) * 3 + c];
        }
        differing += at(p, x, y)[c] != (sum + 8) / 16;
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

// Saves from behind the right-click menu, its dialog or the right-click subroutine picture the
// game as the player saw it before the menu; once the subroutine has returned, a save pictures
// the screen of its own moment again.
TEST(SlotPictures, SavesFromMenusPictureTheGameBeforeTheMenu) {
  struct Case {
    const char* what;
    const char* define;
    const char* afterWait;  // after the click wait on scene A that the right click interrupts
    const char* events;
    Bgr slot1;
  };
  // A one-item menu at 320 250; on the save screen the first slot at 200 165, yes at 240 275.
  // The right-click subroutine saves slot 1 over scene B; the game saves slot 2 after it.
  const Case cases[] = {
      {"savegame", "", "bg \"b.bmp\",1\nsavegame 1\n", "1000 click 100 100\n", kSceneB},
      {"the menu's save screen", "rmenu \"セーブ\",save\n", "",
       "1000 rclick 320 250\n1500 click 320 250\n2000 click 200 165\n2500 click 240 275\n3000 click 100 100\n",
       kSceneA},
      {"the save dialog", "", "systemcall savedlg \"\",\n", "1000 click 100 100\n1000 answer 0\n", kSceneA},
      {"the subroutine", "rgosub *menu\n", "bg \"b.bmp\",1\nsavegame 2\n", "1000 rclick 320 250\n2000 click 100 100\n",
       kSceneA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameFolder folder;
    writeScenes(folder);
    folder.write("0.txt", "*define\n" + std::string(c.define) + "game\n*start\n" + kWindow +
                              "bg \"a.bmp\",1\n一行です。\\\n" + c.afterWait +
                              "end\n*menu\nbg \"b.bmp\",1\nsavegame 1\nbg \"a.bmp\",1\nreturn\n");
    RunResult r = runGameHeadless(folder, c.events);
    ASSERT_EQ(r.status, 0) << r.errorReport;
    // Above the message window the picture is the scene alone: no menu, slot or question.
    auto sceneAlone = [](const DibPicture& p, Bgr scene) {
      int other = 0;
      for (int y = 0; y < 390 / 4; ++y) {
        for (int x = 0; x < p.width; ++x) other += at(p, x, y) != scene;
      }
      return other;
    };
    const DibPicture p = readPicture(folder.dir / "save1_thumb.bmp");
    ASSERT_EQ(p.height, 120);
    EXPECT_EQ(sceneAlone(p, c.slot1), 0);
    if (fs::exists(folder.dir / "save2.dat")) {
      EXPECT_EQ(sceneAlone(readPicture(folder.dir / "save2_thumb.bmp"), kSceneB), 0);
    }
  }
}

// A slot saved again has the new picture; a save removed by `fileremove` takes its picture
// with it, and a file merely named like one keeps its neighbours.
TEST(SlotPictures, OverwrittenAndRemovedSlotsKeepTheirPicturesInStep) {
  GameFolder folder;
  writeScenes(folder);
  folder.write("save01_thumb.bmp", "not ours");
  folder.write("0.txt", oneFileGame("bg \"a.bmp\",1\nsavegame 1\nsavegame 2\nbg \"b.bmp\",1\nsavegame 1\n"
                                    "fileremove \"SAVE2.DAT\"\nfileremove \"save01.dat\""));
  RunResult r = runGameHeadless(folder, "");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(at(readPicture(folder.dir / "save1_thumb.bmp"), 10, 10), kSceneB);
  EXPECT_FALSE(fs::exists(folder.dir / "save2.dat"));
  EXPECT_FALSE(fs::exists(folder.dir / "save2_thumb.bmp"));
  EXPECT_TRUE(fs::exists(folder.dir / "save01_thumb.bmp"));
}

// The first run saves slots 1 and 2; the picture of slot 1 is then spoilt in one way or
// another. The load dialog of the second run shows slot 2's picture and none for slot 1 (nor
// for the empty slots), and loading slot 1 works all the same.
TEST(SlotPictures, ABrokenOrMissingPictureLeavesTheDialogAndTheLoadWorking) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> spoil;
  };
  auto write = [](const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  };
  const Case cases[] = {
      {"missing", [](const fs::path& p) { fs::remove(p); }},
      {"empty", [&](const fs::path& p) { write(p, ""); }},
      {"cut short", [&](const fs::path& p) { fs::resize_file(p, fs::file_size(p) - 100); }},
      {"a longer file", [&](const fs::path& p) { std::ofstream(p, std::ios::binary | std::ios::app) << "x"; }},
      {"a picture of another size",
       [&](const fs::path& p) {
         const std::vector<uint8_t> b = encodeBmpFile(surface24(80, 60, [](int, int) { return kSceneA; }).picture);
         write(p, std::string(b.begin(), b.end()));
       }},
      {"a header asking for a huge picture",
       [&](const fs::path& p) {
         std::string b = fileBytes(p);
         b[18] = b[19] = b[22] = b[23] = '\x7f';
         write(p, b);
       }},
      {"a folder", [](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
       }},
  };
  const std::string script = oneFileGame(std::string(kWindow) +
                                         "savefileexist %0,2\nif %0==1 goto *second\n"
                                         "mov %1,1\nbg \"a.bmp\",1\nsavegame 1\nif %200==1 end\n"
                                         "bg \"b.bmp\",1\nsavegame 2\nend\n"
                                         "*second\nmov %200,1\nmov %1,0\nsystemcall loaddlg\nmov %1,99");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameFolder folder;
    writeScenes(folder);
    folder.write("0.txt", script);
    RunResult first = runGame(folder);
    ASSERT_EQ(first.status, 0) << first.errorReport;
    const std::string save1 = fileBytes(folder.dir / "save1.dat");
    c.spoil(folder.dir / "save1_thumb.bmp");

    RunResult second = runGame(folder);
    ASSERT_EQ(second.status, 0) << second.errorReport;
    ASSERT_EQ(second.platform->lists.size(), 1u);
    const platform::ListDialog& d = second.platform->lists[0];
    ASSERT_EQ(d.pictures.size(), 9u);
    EXPECT_TRUE(d.pictures[0].empty());
    ASSERT_EQ(d.pictures[1].width, 160);
    ASSERT_EQ(d.pictures[1].height, 120);
    const uint8_t* q = d.pictures[1].view().row(10) + 30;
    EXPECT_EQ((Bgr{q[0], q[1], q[2]}), kSceneB);
    for (size_t k = 2; k < 9; ++k) EXPECT_TRUE(d.pictures[k].empty()) << k;
    EXPECT_EQ(second.num(1), 1) << "slot 1 was loaded";
    EXPECT_EQ(fileBytes(folder.dir / "save1.dat"), save1) << "saved again from the same point: the same bytes";
  }
}

}  // namespace
}  // namespace tesmark::testing
