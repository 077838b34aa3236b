# The PCL renderer under libFuzzer, with seeds written at configure time.
pkg_check_modules(ZORV_FUZZ_CAIRO REQUIRED cairo cairo-pdf fontconfig)
file(GLOB pcl_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/pcl/*.cpp)
file(GLOB pcl_headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/pcl/*.h)
set(pcl_fuzzer ${CMAKE_BINARY_DIR}/bin/fuzz_pcl_renderer)
add_custom_command(OUTPUT ${pcl_fuzzer}
  COMMAND ${ZORV_CLANGXX} ${ZORV_FUZZ_FLAGS} ${ZORV_FUZZ_CAIRO_CFLAGS}
          ${CMAKE_CURRENT_SOURCE_DIR}/pcl_renderer_fuzz.cpp ${pcl_sources} ${CMAKE_SOURCE_DIR}/common/utf8_text.cpp
          -o ${pcl_fuzzer} ${ZORV_FUZZ_CAIRO_LDFLAGS}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/pcl_renderer_fuzz.cpp ${pcl_sources} ${pcl_headers} ${CMAKE_SOURCE_DIR}/common/utf8_text.cpp
  COMMENT "Building the PCL renderer fuzz target with clang"
  COMMAND_EXPAND_LISTS VERBATIM)
add_custom_target(fuzz_pcl_renderer ALL DEPENDS ${pcl_fuzzer})

# Seeds: a few small jobs that reach text, fonts, colour, rules, raster and macros.
string(ASCII 27 ESC)
string(ASCII 12 FF)
string(ASCII 14 SO)
string(ASCII 15 SI)
set(corpus ${CMAKE_CURRENT_BINARY_DIR}/pcl_corpus)
file(MAKE_DIRECTORY ${corpus})
file(WRITE ${corpus}/text.pcl
  "${ESC}E${ESC}&l26a0o0E${ESC}(19U${ESC}(s0p10h12v0s0b4099T${ESC}*p300x300YInvoice 1\r\nLine two${FF}${ESC}E")
file(WRITE ${corpus}/fonts.pcl
  "${ESC}(s1p14v1s3b16602THeading${ESC}&k2G${ESC}&l8D\nnext${ESC}&a10c5RX${ESC}&d0Dunder${ESC}&d@${ESC}=half${ESC})s1p20V${SO}SO${SI}")
file(WRITE ${corpus}/colour.pcl
  "${ESC}*r-3U${ESC}*v1SRed${ESC}*v0S${ESC}*c600a6b0P${ESC}*c300a300b20g2P${ESC}*v2T${ESC}*c45GShade${ESC}&s0C${ESC}&a9Mwrapping text here")
file(WRITE ${corpus}/raster.pcl
  "${ESC}*t300R${ESC}*r16S${ESC}*r1A${ESC}*b0M${ESC}*b2WAB${ESC}*b2m3WCD${ESC}*b3m2Wxyz${ESC}*b1Y${ESC}*rBText")
file(WRITE ${corpus}/macro.pcl
  "${ESC}&f3Y${ESC}&f0XHEAD${ESC}&f1X${ESC}&f3y4Xbody${FF}more${ESC}&f3y3X${ESC}%0BIN;PD;${ESC}%0Aback")
file(WRITE ${corpus}/pjl.pcl
  "${ESC}%-12345X@PJL SET PAPER=A4\r\n@PJL ENTER LANGUAGE=PCL\r\n${ESC}Etext${ESC}%-12345X@PJL ENTER LANGUAGE=PCLXL\r\n) HP-PCL XL;2;0\r\n")

add_test(NAME fuzz_pcl_renderer_short
  COMMAND ${pcl_fuzzer} -max_total_time=5 -timeout=10 -rss_limit_mb=2048 -seed=1 -print_final_stats=0 ${corpus})
