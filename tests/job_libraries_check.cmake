# The job start check: fails when the port program, the job program or the
# text library the job opens beside every conversion loads libstdc++.so or
# libcups. Loading and relocating libstdc++ cost every job some 2 ms of CPU
# (each carries a copy of its own instead), libcups and what it brings some
# 15 ms before the job program could start.
#   cmake -DLDD=<ldd> "-DFILES=<program;library>" -P job_libraries_check.cmake
set(problems "")
foreach(file ${FILES})
  execute_process(COMMAND ${LDD} ${file} OUTPUT_VARIABLE listed ERROR_VARIABLE errors RESULT_VARIABLE failed)
  if(failed OR NOT listed MATCHES "libc\\.so")
    list(APPEND problems "cannot list what ${file} loads: ${errors}")
  else()
    foreach(library libstdc++ libcups)
      string(FIND "${listed}" "${library}" at)
      if(NOT at EQUAL -1)
        list(APPEND problems "${file} loads ${library}")
      endif()
    endforeach()
  endif()
endforeach()
if(problems)
  string(REPLACE ";" "\n" text "${problems}")
  message(FATAL_ERROR "${text}")
endif()
