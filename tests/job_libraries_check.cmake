# The job start check: fails when the job program, or the text library it
# opens beside every conversion, loads libstdc++.so. Loading and relocating
# it cost every job some 2 ms of CPU; both carry a copy of their own instead.
#   cmake -DLDD=<ldd> "-DFILES=<program;library>" -P job_libraries_check.cmake
set(problems "")
foreach(file ${FILES})
  execute_process(COMMAND ${LDD} ${file} OUTPUT_VARIABLE listed ERROR_VARIABLE errors RESULT_VARIABLE failed)
  if(failed OR NOT listed MATCHES "libc\\.so")
    list(APPEND problems "cannot list what ${file} loads: ${errors}")
  elseif(listed MATCHES "libstdc\\+\\+")
    list(APPEND problems "${file} loads libstdc++.so")
  endif()
endforeach()
if(problems)
  string(REPLACE ";" "\n" text "${problems}")
  message(FATAL_ERROR "${text}")
endif()
