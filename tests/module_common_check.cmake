# The loaded-library check: fails when a library a program loads at run time
# (bin/libzorvpdftext.so, bin/libzorvpdf.so, bin/libzorvsigning.so) carries a
# copy of anything defined in zorv_common. Such a copy would be a second
# worker pool, a second reading of the tuning switch, a second set of
# helpers: the libraries take what they need from their program instead
# (common/process/module_host.h).
#   cmake -DNM=<nm> -DCOMMON=<libzorv_common.a> "-DLIBRARIES=<a.so;b.so>" -P module_common_check.cmake
execute_process(COMMAND ${NM} --defined-only ${COMMON} OUTPUT_VARIABLE archive RESULT_VARIABLE failed ERROR_QUIET)
if(failed)
  message(FATAL_ERROR "cannot list the symbols of ${COMMON}")
endif()
# Strong definitions only (code, data, constants): weak ones are inline
# functions and templates of headers, which every user compiles for itself.
string(REGEX MATCHALL "\n[0-9a-f]+ [TDBR] [^\n]+" lines "\n${archive}")
set(common_symbols "")
foreach(line ${lines})
  string(REGEX REPLACE "^\n[0-9a-f]+ [TDBR] " "" symbol "${line}")
  list(APPEND common_symbols "${symbol}")
endforeach()
list(LENGTH common_symbols count)
if(count LESS 50)
  message(FATAL_ERROR "only ${count} symbols found in ${COMMON}: the check would prove nothing")
endif()

set(problems "")
foreach(library ${LIBRARIES})
  # The full symbol table where there is one (hidden symbols too), else the dynamic one.
  execute_process(COMMAND ${NM} --defined-only ${library} OUTPUT_VARIABLE listed ERROR_VARIABLE errors
                  RESULT_VARIABLE failed)
  if(failed OR errors MATCHES "no symbols")
    execute_process(COMMAND ${NM} -D --defined-only ${library} OUTPUT_VARIABLE listed RESULT_VARIABLE failed)
  endif()
  if(failed)
    list(APPEND problems "cannot list the symbols of ${library}")
    continue()
  endif()
  string(APPEND listed "\n")
  foreach(symbol ${common_symbols})
    string(FIND "${listed}" " ${symbol}\n" at)
    if(NOT at EQUAL -1)
      list(APPEND problems "${library} defines ${symbol} of zorv_common")
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "${text}")
endif()
