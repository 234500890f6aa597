# Included by ctest (a test-include file written by _vr2_test_program in cmake/vr2.cmake) to
# declare the tests of an isolated test program: one process per test suite, and one per case
# for the suites named in VR2_SUITES_CASEWISE. The cases are listed by starting the program
# with --gtest_list_tests once each time it was built again; the list is kept beside the
# include file.
#
# Set by the include file: VR2_SUITES_PROGRAM, VR2_SUITES_PREFIX (the test names' prefix),
# VR2_SUITES_CASEWISE, VR2_SUITES_DIR (the folder the tests run in), VR2_SUITES_LABEL,
# VR2_SUITES_ENV (an environment assignment) and VR2_SUITES_LIST (where the list is kept).

if(NOT EXISTS "${VR2_SUITES_LIST}" OR "${VR2_SUITES_PROGRAM}" IS_NEWER_THAN "${VR2_SUITES_LIST}")
  # Listing starts the program; on a loaded machine the sanitizer flavour's start-up alone
  # took longer than a few seconds.
  execute_process(COMMAND "${VR2_SUITES_PROGRAM}" --gtest_list_tests
                  WORKING_DIRECTORY "${VR2_SUITES_DIR}" TIMEOUT 120
                  OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors RESULT_VARIABLE listed)
  if(NOT listed EQUAL 0)
    # The run shows one failing test that says why, rather than none of the program's tests.
    string(REPLACE "\n" " " why "${listed} ${listing_errors}")
    add_test(${VR2_SUITES_PREFIX}.cases_listed "${CMAKE_COMMAND}" -E echo
             "${VR2_SUITES_PROGRAM} --gtest_list_tests failed: ${why}")
    set_tests_properties(${VR2_SUITES_PREFIX}.cases_listed PROPERTIES LABELS "${VR2_SUITES_LABEL}"
                         FAIL_REGULAR_EXPRESSION "failed")
    return()
  endif()
  file(WRITE "${VR2_SUITES_LIST}" "${listing}")
endif()
file(STRINGS "${VR2_SUITES_LIST}" lines)

# A program may name, in "<prefix>_alone.cmake" beside the list, the only suites that need a
# process of their own (VR2_SUITES_ALONE; the casewise ones have theirs anyway): its other
# suites then share one process, which saves a start (and under the sanitizers a leak check at
# exit) per suite.
set(VR2_SUITES_ALONE "")
set(shared_mode OFF)
if(EXISTS "${VR2_SUITES_DIR}/${VR2_SUITES_PREFIX}_alone.cmake")
  include("${VR2_SUITES_DIR}/${VR2_SUITES_PREFIX}_alone.cmake")
  set(shared_mode ON)
endif()
set(shared "")

set(casewise -1)
set(names "")
set(filters "")
foreach(line IN LISTS lines)
  # "Suite." (with "  # TypeParam = ..." for typed suites), then its cases indented by two
  # spaces (with "  # GetParam() = ..." for value-parameterised ones).
  string(REGEX REPLACE "  #.*$" "" line "${line}")
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    # (list(FIND): ctest reads its test files under old policies, without if(IN_LIST).)
    list(FIND VR2_SUITES_CASEWISE "${suite}" casewise)
    list(FIND VR2_SUITES_ALONE "${suite}" alone)
    if(NOT casewise EQUAL -1)
    elseif(shared_mode AND alone EQUAL -1)
      list(APPEND shared "${suite}.*")
    else()
      list(APPEND names "${VR2_SUITES_PREFIX}.${suite}")
      list(APPEND filters "${suite}.*")
    endif()
  elseif(line MATCHES "^  (.+)$" AND NOT casewise EQUAL -1)
    list(APPEND names "${VR2_SUITES_PREFIX}.${suite}.${CMAKE_MATCH_1}")
    list(APPEND filters "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()

if(shared)
  list(JOIN shared ":" filter)
  list(APPEND names "${VR2_SUITES_PREFIX}.shared_suites")
  list(APPEND filters "${filter}")
endif()

foreach(name filter IN ZIP_LISTS names filters)
  add_test("${name}" "${VR2_SUITES_PROGRAM}" "--gtest_filter=${filter}")
  set_tests_properties("${name}" PROPERTIES LABELS "${VR2_SUITES_LABEL}" ENVIRONMENT "${VR2_SUITES_ENV}"
                       WORKING_DIRECTORY "${VR2_SUITES_DIR}" RESOURCE_LOCK "${VR2_SUITES_PREFIX}")
endforeach()
