# Helpers shared by every subsystem, test and benchmark folder.

# Warnings for the project's own code (not for third-party headers).
add_library(vr2_warnings INTERFACE)
target_compile_options(vr2_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)

# vr2_library(<target> [DIR <sub-folder>] [EXCLUDE <sub-folders>...] [DEPS <targets>...])
# Builds a static library from every .cpp and .c under the calling folder (or under its
# sub-folder DIR), leaving out the EXCLUDE sub-folders, with the source root as the
# include root ("core/debug.h").
function(vr2_library target)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;EXCLUDE" ${ARGN})
  set(root ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_DIR)
    set(root ${root}/${ARG_DIR})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${root}/*.cpp ${root}/*.c)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${ex}/")
  endforeach()
  if(NOT srcs)
    # A folder with headers only so far.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE vr2_warnings)
endfunction()

# vr2_tests(<folder> DEPS <targets>...)
# One test program per .cpp in tests/<folder>, so that one folder's tests build and
# fail independently of another's.
function(vr2_tests folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  string(REPLACE "/" "_" prefix ${folder})
  foreach(src IN LISTS srcs)
    get_filename_component(name ${src} NAME_WE)
    string(REGEX REPLACE "_test$" "" short ${name})
    set(target test_${prefix}_${short})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} vr2_testsupport GTest::gtest_main GTest::gmock vr2_warnings)
    # Tests of threads (file names holding "thread") are labelled so that they also run
    # under the thread sanitizer; the others carry their folder's name.
    set(label ${prefix})
    if(name MATCHES "thread")
      set(label threads)
    endif()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                         PROPERTIES LABELS ${label})
  endforeach()
endfunction()

# vr2_benchmarks(<folder> DEPS <targets>...)
function(vr2_benchmarks folder)
  cmake_parse_arguments(ARG "" "" "DEPS;EXTRA" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  string(REPLACE "/" "_" prefix ${folder})
  foreach(src IN LISTS srcs)
    get_filename_component(name ${src} NAME_WE)
    set(target bench_${prefix}_${name})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} benchmark::benchmark_main vr2_warnings)
  endforeach()
endfunction()
