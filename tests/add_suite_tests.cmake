# Read by CTest before a run: one test for each GoogleTest suite of a program,
# listed again whenever the program is newer than its list. Set by the caller:
# suite_program, suite_list, suite_timeout (each test's), suite_cost (per
# test), suite_fixture, suite_environment.
if(NOT EXISTS "${suite_list}" OR "${suite_program}" IS_NEWER_THAN "${suite_list}")
  execute_process(COMMAND "${suite_program}" --gtest_list_tests
                  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${suite_program} could not list its tests (${result}):\n${listing}${errors}")
  endif()
  # Test lines start with spaces; a suite's line is its name and a dot.
  # Parameters printed after a test's name may hold what a list would split on.
  string(REGEX REPLACE "[][;]" "," listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #]+)\\.( |$)")
      if(NOT suite STREQUAL "")
        list(APPEND suites "${suite}=${count}")
      endif()
      set(suite "${CMAKE_MATCH_1}")
      set(count 0)
    elseif(line MATCHES "^  [^ ]" AND NOT line MATCHES "^  DISABLED_")
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  if(NOT suite STREQUAL "")
    list(APPEND suites "${suite}=${count}")
  endif()
  file(WRITE "${suite_list}" "${suites}")
endif()

file(READ "${suite_list}" suites)
foreach(entry IN LISTS suites)
  string(REGEX MATCH "^(.*)=([0-9]+)$" parts "${entry}")
  set(name "${CMAKE_MATCH_1}")
  set(count "${CMAKE_MATCH_2}")
  if(count EQUAL 0)
    continue()
  endif()
  math(EXPR timeout "${suite_timeout} * ${count}")
  math(EXPR cost "${suite_cost} * ${count}")
  add_test("${name}" "${suite_program}" "--gtest_filter=${name}.*")
  set_tests_properties("${name}" PROPERTIES TIMEOUT ${timeout} COST ${cost} FIXTURES_REQUIRED "${suite_fixture}"
                       ENVIRONMENT "${suite_environment}")
endforeach()
