// Fuzz target of the PCL renderer: any bytes, through the interpreter and
// the PDF drawing, must end without a crash, a hang or a leak.
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <string_view>

#include "platform/pcl/pcl_renderer.h"

namespace {

// cairo and fontconfig keep fonts for the life of the process; they are
// released at exit so that the leak check sees only what an input left.
void ReleaseFontCaches() {
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::atexit(ReleaseFontCaches);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zorv::pcl::PclRenderOptions options;
  // Small bounds keep each input fast; the bounds themselves are what is tested.
  options.limits.maxPages = 20;
  options.limits.maxItemsPerPage = 20000;
  options.limits.maxRasterBytesPerPicture = 4u << 20;
  options.limits.maxRasterPixelsPerPicture = 4000000;
  options.limits.maxMacroBytes = 1u << 20;
  options.limits.macroWorkBytes = 4u << 20;
  if (size > 0 && (data[0] & 1)) options.defaults.landscape = true;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  zorv::pcl::RenderPclToPdfStream(input, options, [](const unsigned char*, unsigned int) { return true; });
  return 0;
}
