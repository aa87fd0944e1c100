#include "platform/library_pages.h"

#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace tesmark::platform {
namespace {

using Span = std::pair<uintptr_t, uintptr_t>;

struct Search {
  const std::vector<uintptr_t>& before;
  uintptr_t page;
  std::vector<Span> spans;
};

// A library with text relocations has written into its code: those pages are its own now.
bool writesItsCode(const dl_phdr_info& info) {
  for (int i = 0; i < info.dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info.dlpi_phdr[i];
    if (segment.p_type != PT_DYNAMIC) continue;
    for (auto* d = reinterpret_cast<const ElfW(Dyn)*>(info.dlpi_addr + segment.p_vaddr); d->d_tag != DT_NULL; ++d) {
      if (d->d_tag == DT_TEXTREL || (d->d_tag == DT_FLAGS && (d->d_un.d_val & DF_TEXTREL))) return true;
    }
  }
  return false;
}

int noteLoaded(dl_phdr_info* info, size_t, void* data) {
  static_cast<std::vector<uintptr_t>*>(data)->push_back(info->dlpi_addr);
  return 0;
}

// The whole pages of the read-only segments of an object loaded since: gathered first and
// handed back afterwards, since the program headers read here lie in the first of them.
int gatherReadOnly(dl_phdr_info* info, size_t, void* data) {
  auto& search = *static_cast<Search*>(data);
  if (std::find(search.before.begin(), search.before.end(), info->dlpi_addr) != search.before.end() ||
      writesItsCode(*info)) {
    return 0;
  }
  const uintptr_t page = search.page;
  auto pages = [&](const ElfW(Phdr)& segment) {
    const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    return Span{start & ~(page - 1), (start + segment.p_memsz + page - 1) & ~(page - 1)};
  };
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W)) continue;
    auto [from, to] = pages(segment);
    // A page shared with a writable segment is left alone.
    for (int j = 0; j < info->dlpi_phnum; ++j) {
      const ElfW(Phdr)& other = info->dlpi_phdr[j];
      if (other.p_type != PT_LOAD || !(other.p_flags & PF_W)) continue;
      const auto [writableFrom, writableTo] = pages(other);
      if (writableFrom <= from && from < writableTo) from = writableTo;
      if (writableFrom < to && to <= writableTo) to = writableFrom;
    }
    if (from < to) search.spans.emplace_back(from, to);
  }
  return 0;
}

}  // namespace

LibraryPages::LibraryPages() { dl_iterate_phdr(noteLoaded, &before_); }

void LibraryPages::release() const {
  Search search{before_, static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)), {}};
  dl_iterate_phdr(gatherReadOnly, &search);
  for (const auto& [from, to] : search.spans) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

}  // namespace tesmark::platform
