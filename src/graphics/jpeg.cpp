#include "graphics/jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace tesmark {
namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void onMessage(j_common_ptr) {}  // warnings (a stream cut short) are not shown

// A real picture has a handful of scans (a progressive one about ten); a stream that repeats
// scans only burns processor time, each scan a pass over the whole picture.
constexpr int kMaxScans = 100;

struct ScanGuard {
  jpeg_progress_mgr base;
  ErrorManager* errors;
};

void onProgress(j_common_ptr cinfo) {
  const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans) {
    std::longjmp(reinterpret_cast<ScanGuard*>(cinfo->progress)->errors->jump, 1);
  }
}

}  // namespace

bool decodeJpeg(std::span<const uint8_t> bytes, DibPicture& picture) {
  picture.freeDib();
  if (bytes.empty()) return false;
  // Everything that lives across the jump is set up before it, so the jump skips no destructor.
  jpeg_decompress_struct cinfo{};
  ErrorManager errors{};
  ScanGuard scans{};
  cinfo.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = onError;
  errors.base.output_message = onMessage;
  scans.base.progress_monitor = onProgress;
  scans.errors = &errors;

  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    picture.freeDib();
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &scans.base;
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_EXT_BGR;
  // The size is checked before the library allocates anything for the picture.
  if (cinfo.image_width > static_cast<JDIMENSION>(kMaxPictureSide) ||
      cinfo.image_height > static_cast<JDIMENSION>(kMaxPictureSide)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  try {
    // Refuses a picture past the limits (LimitExceeded) before any pixel is allocated.
    picture.createDib(static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height), 24);
  } catch (...) {
    jpeg_destroy_decompress(&cinfo);
    throw;
  }
  if (picture.empty()) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = picture.row(static_cast<int>(cinfo.output_scanline));
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

std::vector<uint8_t> encodeJpeg(const platform::PixelView& picture, int quality,
                                bool subsampleChroma) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);  // a failure here ends the program: authors' code only
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = static_cast<JDIMENSION>(picture.width);
  cinfo.image_height = static_cast<JDIMENSION>(picture.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (!subsampleChroma) cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 1;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(picture.row(static_cast<int>(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::vector<uint8_t> bytes(out, out + size);
  std::free(out);
  jpeg_destroy_compress(&cinfo);
  return bytes;
}

}  // namespace tesmark
