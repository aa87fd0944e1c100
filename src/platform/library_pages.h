// Binding a shared library reads its symbol tables and runs its constructors, and every page
// touched brings up to 15 neighbours with it: code and constants that stay resident for the
// life of the process though they were needed once. LibraryPages gives such pages back for the
// libraries loaded after a point in time. Only the read-only segments are touched: their pages
// were never written, so one needed again comes back from the page cache. Writable segments,
// which hold the relocated data, stay as they are.
#pragma once

#include <cstdint>
#include <vector>

namespace tesmark::platform {

class LibraryPages {
 public:
  // Notes the objects loaded now, which are left alone.
  LibraryPages();
  // Hands back the resident pages of the read-only segments of every object loaded since.
  void release() const;

 private:
  std::vector<uintptr_t> before_;  // the load addresses of the objects left alone
};

}  // namespace tesmark::platform
