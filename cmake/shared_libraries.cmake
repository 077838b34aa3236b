# Our shared libraries sit beside the programs in bin/. Programs find them
# relative to their own folder ($ORIGIN; $ORIGIN/.. for zorvgs/redrun), so
# the program folder works wherever it is copied, and the port program still
# finds them when CUPS starts it through a link in its backend folder (the
# loader takes $ORIGIN from the program's real path).
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
# Programs also open our libraries at run time (the signing and text
# libraries), found the same way: every program has its own folder on its
# library path, whether or not it links one of them.
set(CMAKE_BUILD_RPATH "$ORIGIN")

# A program or library on every job's path carries its own libstdc++:
# loading and relocating libstdc++.so cost each start some 2 ms of CPU on
# the machines measured. The sanitizers' and fuzzers' builds keep the shared
# one, which their runtime expects.
function(zorv_own_libstdcxx target)
  if(NOT ZORV_SANITIZE AND NOT ZORV_FUZZ)
    target_link_options(${target} PRIVATE -static-libstdc++)
  endif()
endfunction()
