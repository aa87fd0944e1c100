// Resource resolution: the disk first, then the TMA archives, then the archive plug-in
// settings; the private temporary folder and the names extracted into it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "resources/archive_writer.h"
#include "resources/engine_fixture.h"
#include "resources/resolve.h"

namespace tesmark::testing {
namespace {

namespace fs = std::filesystem;
using scratch::bytesOf;

// Checks how a resource name becomes a file on disk, with an EngineFixture supplying the engine, a
// game folder and a platform whose modules the tests set. resolveResource looks in the archives,
// extracts into the engine's temporary folder and gives no value when nothing matches.
// openResource tries the disk first and wraps the result in a ResourceFile, which deletes an
// extracted file when it goes. The plug-in functions report through the global pluginCalls, so it
// has to be cleared before each set of expectations. closeResources removes the folder and unloads
// the modules.
std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(TemporaryFolder, PrivateBelowTmpdirAndRemoved) {
  scratch::ScratchDir tmp;
  // The value is copied because setenv may invalidate the pointer getenv returned; afterwards old
  // serves only to tell set from unset.
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  setenv("TMPDIR", tmp.path().c_str(), 1);
  fs::path first, second;
  {
    EngineFixture f;
    first = temporaryFolder(f.e());
    EXPECT_EQ(first.parent_path(), tmp.path());
    struct stat st {};
    ASSERT_EQ(stat(first.c_str(), &st), 0);
    // The mask drops the file type bits, leaving full access for the owner and none for group or
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::ofstream(first / "left.wav") << "x";  // a leftover file does not keep it
    closeResources(f.e());
    EXPECT_FALSE(fs::exists(first));

    EngineFixture g;
    second = temporaryFolder(g.e());
    EXPECT_NE(second, first);
    EXPECT_EQ(temporaryFolder(g.e()), second);  // made once
  }
  EXPECT_FALSE(fs::exists(second));  // an engine that ends without the exit sequence too

  // The fixture is built while TMPDIR still names a real folder. The temporary folder is made on
  // first request, so the bad TMPDIR shows up in the call below and not in the constructor.
  EngineFixture h;
  setenv("TMPDIR", (tmp.path() / "no-such-folder").c_str(), 1);
  EXPECT_EQ(errorOf([&] { temporaryFolder(h.e()); }), "エラー: 一時フォルダを作れませんでした。");
  if (old) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

TEST(TemporaryFolder, ExtractedNamesStayInside) {
  EngineFixture f;
  const fs::path folder = temporaryFolder(f.e());
  // Pairs of a requested name and the file name expected for it. Only the part after the last
  // separator survives, with '/' and '\' both counting. The last name is Shift_JIS and comes back
  // as UTF-8: 0x95 0x5C is one character, so cutting at the 0x5C byte would leave just ".wav".
  const std::pair<std::string, std::string> inside[] = {
      {"bgm/Theme.wav", "Theme.wav"},
      {"..\\..\\evil.txt", "evil.txt"},
      {"/etc/passwd", "passwd"},
      {"\x95\x5c.wav", "表.wav"},  // a '\' that is the second byte of a character
  };
  for (const auto& [name, file] : inside) {
    const std::optional<fs::path> path = temporaryFileFor(f.e(), name);
    ASSERT_TRUE(path) << name;
    EXPECT_EQ(path->parent_path(), folder) << name;
    EXPECT_EQ(path->filename().string(), file) << name;
  }
  // After the last separator these leave an empty name, "." or "..". The result is empty instead
  // of a path that would name the folder itself or its parent.
  for (const std::string name : {"", "dir\\", "a\\..", "..", "a/.", "."}) {
    EXPECT_FALSE(temporaryFileFor(f.e(), name)) << name;
  }
}

TEST(Resolve, TmaEntriesByKind) {
  EngineFixture f;
  Engine& e = f.e();
  const std::vector<uint8_t> wave = bytesOf("RIFF....WAVEfmt some sound bytes, some sound bytes");
  // One entry for each outcome below: stored, compressed, zero length, a bitmap kind that is not
  // extracted here, and a name whose last part is "..".
  f.game.write("arc.tma", *buildTmaArchive({
                              storedEntry("bgm\\theme.wav", wave),
                              lzssEntry("se\\packed.wav", wave),
                              storedEntry("empty.dat", {}),
                              bitmapDeltaEntry("bg.bmp", Picture24::blank(4, 4)),
                              storedEntry("bad\\..", wave),
                          }));
  // Without `tma` the archives are not read.
  EXPECT_FALSE(resolveResource(e, "bgm/Theme.wav"));
  e.resources.archive.readingOn = true;

  // The entry is stored as bgm\theme.wav, so the match ignores case and the kind of slash, but the
  // extracted file takes its spelling from the request.
  const std::optional<fs::path> theme = resolveResource(e, "bgm/Theme.wav");
  ASSERT_TRUE(theme);
  EXPECT_EQ(*theme, temporaryFolder(e) / "Theme.wav");  // the case as asked
  EXPECT_EQ(contents(*theme), std::string(wave.begin(), wave.end()));
  const std::optional<fs::path> packed = resolveResource(e, "SE\\PACKED.WAV");
  ASSERT_TRUE(packed);
  EXPECT_EQ(contents(*packed), std::string(wave.begin(), wave.end()));
  // A zero-length entry still counts as found and yields an empty file, unlike none.wav, which
  // gives no value.
  const std::optional<fs::path> empty = resolveResource(e, "empty.dat");
  ASSERT_TRUE(empty);
  EXPECT_EQ(fs::file_size(*empty), 0u);
  EXPECT_FALSE(resolveResource(e, "none.wav"));

  // Both names match an entry that cannot become a file, and that is an error, not a miss. The
  // second message shows the name with its slash turned into a backslash.
  EXPECT_EQ(errorOf([&] { resolveResource(e, "bg.bmp"); }), "エラー: bg.bmpが開けませんでした。");
  EXPECT_EQ(errorOf([&] { resolveResource(e, "bad/.."); }), "エラー: bad\\..が開けませんでした。");
}

TEST(Resolve, PlainArchiveSettingReadsWithoutAModule) {
  EngineFixture f;
  Engine& e = f.e();
  f.game.write("data.sar", *buildPlainArchive({{"voice\\a01.wav", bytesOf("voice")}}));
  // Each setting is an archive name and a module path split by '|'. The first archive does not
  // exist, so the search moves on to data.sar, which is read without its module: the loaded list
  // is still empty at the end.
  e.resources.archivePlugins = {"missing.sar|tsmunarc.dll", "data.sar|c:\\tools\\tsmunarc.dll"};
  const std::optional<fs::path> voice = resolveResource(e, "Voice/A01.WAV");
  ASSERT_TRUE(voice);
  EXPECT_EQ(voice->filename(), "a01.wav");  // named in lower case
  EXPECT_EQ(voice->parent_path(), temporaryFolder(e));
  EXPECT_EQ(contents(*voice), "voice");
  EXPECT_FALSE(resolveResource(e, "voice/none.wav"));
  EXPECT_TRUE(f.platform.loaded.empty());
}

// An archive plug-in that knows one entry, "bgm\Theme.wav", at position 7 of any archive.
std::string pluginCalls;

// Logs the call, then answers by name: 0 with position 7 for the known entry, 1 for none.wav, and
// 0 with info untouched for any other name.
int getFileInfo(const char* archive, long offset, const char* name, unsigned int flags,
                void* info) {
  pluginCalls += std::string("info ") + fs::path(archive).filename().string() + " " + name + " " +
                 std::to_string(offset) + " " + std::to_string(flags) + "\n";
  // Sets just the lowest byte of the position, which starts at byte 8 of info. It reads back as 7
  // only if the caller has zeroed the other bytes.
  if (std::string_view(name) == "bgm\\Theme.wav") static_cast<uint8_t*>(info)[8] = 7;
  return std::string_view(name) == "none.wav" ? 1 : 0;
}

// The file name is appended straight to destination, so the caller must pass a folder path that
// ends in a separator.
int getFile(const char*, long position, char* destination, unsigned int, void*, long) {
  pluginCalls += "get " + std::to_string(position) + "\n";
  std::ofstream(std::string(destination) + "Theme.wav") << "from the plug-in";
  return 0;
}

TEST(Resolve, ArchivePluginsAreLoadedOnceAndPassedOverOnFailure) {
  EngineFixture f;
  Engine& e = f.e();
  pluginCalls.clear();
  // Only axpak.so has a module behind it; broken.so is written to disk but not registered, so
  // loading it fails.
  f.platform.modules["axpak.so"] = {{"GetFileInfo", exportOf(getFileInfo)},
                                    {"GetFile", exportOf(getFile)}};
  f.game.write("plugins/axpak.so", std::string_view("module"));
  f.game.write("plugins/broken.so", std::string_view("module"));
  f.game.write("one.pak", std::string_view("archive"));
  // Three settings but two module paths, which is what the load count at the end relies on.
  e.resources.archivePlugins = {"one.pak|plugins\\broken.so", "one.pak|plugins\\axpak.so",
                                "two.pak|plugins\\axpak.so"};

  // broken.so is passed over, then axpak.so is asked about one.pak and reports 7, which goes on to
  // GetFile. The search stops there, so two.pak is absent from the log.
  const std::optional<fs::path> theme = resolveResource(e, "bgm/Theme.wav");
  ASSERT_TRUE(theme);
  EXPECT_EQ(*theme, temporaryFolder(e) / "Theme.wav");
  EXPECT_EQ(contents(*theme), "from the plug-in");
  EXPECT_EQ(pluginCalls, "info one.pak bgm\\Theme.wav 0 128\nget 7\n");

  // Position 0 and a failed GetFileInfo are both "not found"; every setting is tried.
  pluginCalls.clear();
  EXPECT_FALSE(resolveResource(e, "other.wav"));
  EXPECT_FALSE(resolveResource(e, "none.wav"));
  EXPECT_EQ(pluginCalls,
            "info one.pak other.wav 0 128\ninfo two.pak other.wav 0 128\n"
            "info one.pak none.wav 0 128\ninfo two.pak none.wav 0 128\n");
  // Each path loaded once, the failed load included.
  EXPECT_EQ(f.platform.loaded.size(), 2u);
  // The failed load keeps its slot with a null module, so the failure is remembered.
  ASSERT_EQ(e.resources.plugins.slots.size(), 2u);
  EXPECT_EQ(e.resources.plugins.slots[0].module, nullptr);
  closeResources(e);
  // One unload for two slots: the null module has nothing to unload.
  EXPECT_EQ(f.platform.unloads, 1);
  EXPECT_TRUE(e.resources.plugins.slots.empty());
}

TEST(PluginTable, HoldsAtMost256Modules) {
  EngineFixture f;
  // The test registers no module under these names, yet the slots fill up, since failed loads
  // count towards the limit. The 257th name gets null and adds no slot.
  for (int i = 0; i < 256; ++i) findOrLoadPlugin(f.e(), "p" + std::to_string(i));
  EXPECT_EQ(f.e().resources.plugins.slots.size(), kPluginSlots);
  EXPECT_EQ(findOrLoadPlugin(f.e(), "one-more"), nullptr);
  EXPECT_EQ(f.e().resources.plugins.slots.size(), kPluginSlots);
}

TEST(OpenResource, DiskFirstThenExtractedThenReported) {
  EngineFixture f;
  Engine& e = f.e();
  f.game.write("BG/A.bmp", std::string_view("disk"));
  // bg\a.bmp exists in both places with different contents, so the text read back tells which
  // source won; se\b.wav is only in the archive.
  f.game.write("arc.tma", *buildTmaArchive({storedEntry("bg\\a.bmp", bytesOf("archive")),
                                            storedEntry("se\\b.wav", bytesOf("archive"))}));
  e.resources.archive.readingOn = true;

  std::optional<ResourceFile> disk = openResource(e, "bg\\a.bmp");
  ASSERT_TRUE(disk);
  EXPECT_FALSE(disk->temporary());
  EXPECT_EQ(contents(disk->path()), "disk");
  EXPECT_FALSE(e.resources.temporary.path());  // nothing extracted, no folder made

  // Declared outside the block so the path can be checked after the ResourceFile is gone.
  fs::path extracted;
  {
    std::optional<ResourceFile> file = openResource(e, "se/b.wav");
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->temporary());
    extracted = file->path();
    EXPECT_EQ(contents(extracted), "archive");
  }
  EXPECT_FALSE(fs::exists(extracted));  // deleted when done
  {
    // The same name is extracted to the same path again. After release() the ResourceFile no
    // longer deletes the file, so it outlives the block.
    std::optional<ResourceFile> kept = openResource(e, "se/b.wav");
    EXPECT_EQ(kept->release(), extracted);
  }
  EXPECT_TRUE(fs::exists(extracted));

  EXPECT_EQ(errorOf([&] { openResource(e, "none.wav"); }),
            "ロードエラー: ファイルnone.wavを開けません。");
  // With this switch a miss gives no value instead of the load error.
  e.switches.noLoadError = true;
  EXPECT_FALSE(openResource(e, "none.wav"));
}

}  // namespace
}  // namespace tesmark::testing
