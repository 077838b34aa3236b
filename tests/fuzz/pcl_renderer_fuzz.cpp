// Fuzz target of the PCL renderer: any bytes, through the interpreter and
// the PDF drawing, must end without a crash, a hang or a leak.
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_support.h"
#include "platform/pcl/pcl_renderer.h"

namespace {

// cairo and fontconfig keep fonts for the life of the process; they are
// released at exit so that the leak check sees only what an input left.
void ReleaseFontCaches() {
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace

// A few small jobs that reach text, fonts, colour, rules, raster and macros.
zorv::fuzz::Seeds zorv::fuzz::TargetSeeds() {
  const std::string esc = "\x1b", ff = "\x0c", so = "\x0e", si = "\x0f";
  return {
      {"text.pcl", esc + "E" + esc + "&l26a0o0E" + esc + "(19U" + esc + "(s0p10h12v0s0b4099T" + esc +
                       "*p300x300YInvoice 1\r\nLine two" + ff + esc + "E"},
      {"fonts.pcl", esc + "(s1p14v1s3b16602THeading" + esc + "&k2G" + esc + "&l8D\nnext" + esc + "&a10c5RX" + esc +
                        "&d0Dunder" + esc + "&d@" + esc + "=half" + esc + ")s1p20V" + so + "SO" + si},
      {"colour.pcl", esc + "*r-3U" + esc + "*v1SRed" + esc + "*v0S" + esc + "*c600a6b0P" + esc + "*c300a300b20g2P" +
                         esc + "*v2T" + esc + "*c45GShade" + esc + "&s0C" + esc + "&a9Mwrapping text here"},
      {"raster.pcl", esc + "*t300R" + esc + "*r16S" + esc + "*r1A" + esc + "*b0M" + esc + "*b2WAB" + esc +
                         "*b2m3WCD" + esc + "*b3m2Wxyz" + esc + "*b1Y" + esc + "*rBText"},
      {"macro.pcl", esc + "&f3Y" + esc + "&f0XHEAD" + esc + "&f1X" + esc + "&f3y4Xbody" + ff + "more" + esc +
                        "&f3y3X" + esc + "%0BIN;PD;" + esc + "%0Aback"},
      {"pjl.pcl", esc + "%-12345X@PJL SET PAPER=A4\r\n@PJL ENTER LANGUAGE=PCL\r\n" + esc + "Etext" + esc +
                      "%-12345X@PJL ENTER LANGUAGE=PCLXL\r\n) HP-PCL XL;2;0\r\n"},
  };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool releasedAtExit = (std::atexit(ReleaseFontCaches), true);
  (void)releasedAtExit;
  zorv::pcl::PclRenderOptions options;
  // Small bounds keep each input fast; the bounds themselves are what is tested.
  options.limits.maxPages = 20;
  options.limits.maxItemsPerPage = 20000;
  options.limits.maxRasterBytesPerPicture = 4u << 20;
  options.limits.maxRasterPixelsPerPicture = 4000000;
  options.limits.maxMacroBytes = 1u << 20;
  options.limits.macroWorkBytes = 4u << 20;
  if (size > 0 && (data[0] & 1)) options.defaults.landscape = true;
  zorv::pcl::RenderPclToPdfStream(zorv::fuzz::AsText(data, size), options,
                                  [](const unsigned char*, unsigned int) { return true; });
  return 0;
}
