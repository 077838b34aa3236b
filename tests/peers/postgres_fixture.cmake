# One PostgreSQL server per test program whose tests use one: a CTest fixture
# starts it before the program's first test and stops it after the last, and
# each test makes a database of its own on it (peers/postgres_server.h).
add_executable(zorv_test_postgres ${CMAKE_CURRENT_LIST_DIR}/postgres_fixture/main.cpp
                                  ${CMAKE_CURRENT_LIST_DIR}/postgres_server.cpp
                                  ${CMAKE_CURRENT_LIST_DIR}/../test_support.cpp)
target_include_directories(zorv_test_postgres PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(zorv_test_postgres PRIVATE zorv_common)
target_compile_definitions(zorv_test_postgres PRIVATE ZORV_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
set_target_properties(zorv_test_postgres PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

# Sets `properties` to what the tests of `program` need: nothing when none of
# `sources` asks for the server, else the fixture and its state file (and
# the program gets SharedPostgres).
function(zorv_postgres_fixture program sources properties)
  set(${properties} "" PARENT_SCOPE)
  foreach(source ${sources})
    file(STRINGS ${source} uses REGEX "SharedPostgres")
    if(uses)
      target_sources(${program} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/postgres_fixture/shared_postgres.cpp)
      add_dependencies(${program} zorv_test_postgres)
      set(state ${CMAKE_CURRENT_BINARY_DIR}/${program}.postgres)
      add_test(NAME ${program}_postgres_start COMMAND zorv_test_postgres start ${state})
      add_test(NAME ${program}_postgres_stop COMMAND zorv_test_postgres stop ${state})
      set_tests_properties(${program}_postgres_start PROPERTIES FIXTURES_SETUP ${program}_postgres)
      set_tests_properties(${program}_postgres_stop PROPERTIES FIXTURES_CLEANUP ${program}_postgres)
      set(${properties} FIXTURES_REQUIRED ${program}_postgres
          ENVIRONMENT_MODIFICATION ZORV_TEST_POSTGRES=set:${state} PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()
