#include "platform/library_pages.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace tesmark::platform {
namespace {

// The resident kilobytes of the library's read-only mappings.
int residentKb(const std::string& library) {
  std::ifstream maps("/proc/self/smaps");
  std::string line;
  bool counting = false;
  int kb = 0;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string first, second;
    fields >> first >> second;
    if (first.empty()) continue;
    if (first.back() != ':') {  // a mapping's own line: its addresses, permissions, ..., file
      counting = line.ends_with(library) && second.size() > 1 && second[1] != 'w';
    } else if (counting && first == "Rss:") {
      kb += std::stoi(second);
    }
  }
  return kb;
}

// The pages of a library loaded after the LibraryPages come back from the file as they were,
// while what the program wrote and what the loader relocated stay in memory.
TEST(LibraryPages, GivesBackTheReadOnlyPagesOfLibrariesLoadedSince) {
  const std::string path = TESMARK_TEST_PAGED_LIBRARY;
  ASSERT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "loaded before the test";
  const LibraryPages pages;
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  const auto* constants = static_cast<const volatile unsigned char*>(dlsym(library, "paged_constants"));
  const auto* names = static_cast<const char* const*>(dlsym(library, "paged_names"));
  auto* counter = static_cast<int*>(dlsym(library, "paged_counter"));
  ASSERT_TRUE(constants && names && counter);
  auto sum = [&] {
    int total = 0;
    for (int i = 0; i < (1 << 20); i += 512) total += constants[i] + constants[i + 511];
    return total;
  };
  EXPECT_EQ(sum(), 6);
  *counter = 42;
  EXPECT_GE(residentKb(path), 1024);

  pages.release();
  EXPECT_LT(residentKb(path), 64);
  EXPECT_EQ(*counter, 42);
  EXPECT_STREQ(names[1], "second");
  EXPECT_EQ(sum(), 6);
  EXPECT_GE(residentKb(path), 1024);

  // What was loaded before is left alone.
  const LibraryPages later;
  later.release();
  EXPECT_GE(residentKb(path), 1024);
  dlclose(library);
}

}  // namespace
}  // namespace tesmark::platform
