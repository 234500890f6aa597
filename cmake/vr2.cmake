# Helpers shared by every subsystem, test, benchmark and fuzz folder.

# Warnings for the project's own code (not for third-party headers); errors in the release
# flavour, so a warning cannot slip into the tree unnoticed.
option(VR2_WERROR "Treat warnings in the project's own code as errors" OFF)
add_library(vr2_warnings INTERFACE)
target_compile_options(vr2_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(VR2_WERROR)
  target_compile_options(vr2_warnings INTERFACE -Werror)
endif()

# The layer of a folder (or file) path relative to the source root: the longest folder of
# VR2_LAYERS it lies in (the folders of a tier share its entry's number); anything outside
# them (programs, tools, tests, benchmarks, fuzz targets) is the top layer, one past the last
# entry.
function(vr2_layer_of path out)
  list(LENGTH VR2_LAYERS best)
  set(best_len 0)
  set(i 0)
  foreach(layer IN LISTS VR2_LAYERS)
    string(REPLACE "+" ";" folders "${layer}")
    foreach(folder IN LISTS folders)
      string(LENGTH "${folder}" len)
      if((path STREQUAL folder OR path MATCHES "^${folder}/") AND len GREATER best_len)
        set(best ${i})
        set(best_len ${len})
      endif()
    endforeach()
    math(EXPR i "${i} + 1")
  endforeach()
  set(${out} ${best} PARENT_SCOPE)
endfunction()

# Enters a target in the layer check: the roots are the folders (or single files) its
# sources come from, relative to the source root. Files below a root belong to the target
# unless a deeper root claims them.
function(vr2_register target)
  set_property(TARGET ${target} PROPERTY VR2_ROOT ${ARGN})
  set_property(GLOBAL APPEND PROPERTY VR2_REGISTERED ${target})
endfunction()

# vr2_public_headers(<target> <header or folder>...)
# The headers of a library that other folders may include, relative to the library's folder
# (for a tier, to the one of its folders that holds the header); a folder stands for every
# header below it (an include-style folder). The library's other
# headers are internal: the layer check refuses an include of one from another folder, except
# from the library's own tests (tests/<its folder>/).
function(vr2_public_headers target)
  get_target_property(roots ${target} VR2_ROOT)
  set(paths "")
  foreach(header IN LISTS ARGN)
    set(found "")
    foreach(root IN LISTS roots)
      if(EXISTS ${CMAKE_SOURCE_DIR}/${root}/${header})
        list(APPEND found ${root}/${header})
      endif()
    endforeach()
    list(LENGTH found count)
    if(NOT count EQUAL 1)
      message(FATAL_ERROR "${target}: its public header ${header} is in ${count} of its folders (${roots})")
    endif()
    list(APPEND paths ${found})
  endforeach()
  set_property(TARGET ${target} PROPERTY VR2_PUBLIC_HEADERS ${paths})
endfunction()

# vr2_library(<target> [DIR <sub-folder>] [EXCLUDE <sub-folders>...] [TIER <folders>...]
#             [PUBLIC <targets>...] [PRIVATE <targets>...])
# Builds a static library from every .cpp and .c under the calling folder (or under its
# sub-folder DIR), leaving out the EXCLUDE sub-folders, with the source root as the
# include root ("core/debug.h"). TIER names the other folders of the calling folder's tier
# (from the source root; they have no CMakeLists.txt of their own): their sources join
# the library, so folders that include each other link as one. A dependency is PUBLIC only when a header of this library
# includes a header of it; the layer check holds both to that. DEPS is read as PUBLIC.
function(vr2_library target)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;PUBLIC;PRIVATE;EXCLUDE;TIER" ${ARGN})
  set(root ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_DIR)
    set(root ${root}/${ARG_DIR})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${root}/*.cpp ${root}/*.c)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${ex}/")
  endforeach()
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${root})
  foreach(folder IN LISTS ARG_TIER)
    file(GLOB_RECURSE tier_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
    list(APPEND srcs ${tier_srcs})
  endforeach()
  if(NOT srcs)
    # A folder with headers only so far: everything it uses shows through its headers.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS} ${ARG_PUBLIC} ${ARG_PRIVATE})
  else()
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE} vr2_warnings)
  endif()
  vr2_register(${target} ${rel} ${ARG_TIER})
endfunction()

# vr2_tests(<folder> [SUBDIRS <sub-folders>...] DEPS <targets>... [THREADS <files>...]
#           [ISOLATED [CASEWISE <suites>...]])
# One test program per folder, test_<folder>, from every *_test.cpp in tests/<folder> and in
# its SUBDIRS, which mirror the sub-folders of the folder's source: one link and one framework
# start-up per subsystem rather than per file. The THREADS files (names within the folder)
# form test_<folder>_threads instead, labelled "threads": they run with the others and again
# under the thread sanitizer, whose build holds only them.
function(vr2_tests folder)
  cmake_parse_arguments(ARG "ISOLATED" "" "DEPS;THREADS;SUBDIRS;CASEWISE" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp)
  foreach(sub IN LISTS ARG_SUBDIRS)
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/${sub}/*_test.cpp)
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${globs})
  set_property(GLOBAL APPEND PROPERTY VR2_TEST_SOURCES ${srcs})
  string(REPLACE "/" "_" prefix ${folder})
  set(thread_srcs "")
  foreach(name IN LISTS ARG_THREADS)
    set(src ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/${name})
    if(NOT EXISTS ${src})
      message(FATAL_ERROR "tests/${folder}: thread test ${name} does not exist")
    endif()
    list(APPEND thread_srcs ${src})
    list(REMOVE_ITEM srcs ${src})
  endforeach()
  if(srcs AND NOT VR2_TSAN)
    set(VR2_TEST_ISOLATED ${ARG_ISOLATED})
    set(VR2_TEST_CASEWISE ${ARG_CASEWISE})
    _vr2_test_program(test_${prefix} "${prefix}" "${srcs}" "${ARG_DEPS}" tests/${folder})
  endif()
  if(thread_srcs)
    list(TRANSFORM ARG_THREADS PREPEND tests/${folder}/)
    _vr2_test_program(test_${prefix}_threads threads "${thread_srcs}" "${ARG_DEPS}" ${ARG_THREADS})
    add_dependencies(thread_tests test_${prefix}_threads)
  endif()
endfunction()

set(VR2_TEST_SHARDS 4 CACHE STRING "Processes each test program's cases are spread over")
# Where the determinism traces of the tests go (tests/support/dettrace.h).
set(VR2_TRACE_ENV "VR2_TRACE_DIR=${CMAKE_BINARY_DIR}/traces")

# vr2_trace_fixture(<name>...)
# Declares determinism traces ("<name>.trace", written by a test through vr2test::DetTrace)
# that the test command compares between the normal and the sanitizer build
# (cmake/compare_traces.cmake over trace_fixtures.txt in the build folder).
function(vr2_trace_fixture)
  set_property(GLOBAL APPEND PROPERTY VR2_TRACE_LIST ${ARGN})
endfunction()

# Compile options of the test programs' own sources (and of the framework headers they
# precompile, which must match), after the flavour's: the code under test lives in the
# libraries, built as the flavour builds them. The test sources' compiles were most of the
# normal flavour's build; the flavour optimises them less (scripts/build.sh).
set(VR2_TEST_CXX_FLAGS "" CACHE STRING "Compile options of the test programs' own sources, after the flavour's")
separate_arguments(vr2_test_cxx_flags UNIX_COMMAND "${VR2_TEST_CXX_FLAGS}")
add_library(vr2_test_flags INTERFACE)
target_compile_options(vr2_test_flags INTERFACE ${vr2_test_cxx_flags})

function(_vr2_test_program target label srcs deps)
  add_executable(${target} ${srcs})
  target_link_libraries(${target} PRIVATE ${deps} vr2_testsupport GTest::gtest_main GTest::gmock vr2_warnings
                                          vr2_test_flags)
  # The test framework's headers are the larger part of every test file's compile.
  target_precompile_headers(${target} REUSE_FROM vr2_test_pch)
  vr2_register(${target} ${ARGN})
  # Tests of process-wide state (the application object, its start-up list, the scheduler)
  # run a process per test suite (a suite's cases share their fixture's state, and each suite
  # passes alone), and a process per case for the suites named CASEWISE, whose cases each need
  # a fresh process. Some of them start the built program, which keeps its launcher
  # preferences and profiles beside itself: they take turns, so that one test's restored
  # preferences never meet another's program starting (it would wait in its launcher).
  if(VR2_TEST_ISOLATED)
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
    file(GENERATE OUTPUT ${include_file} CONTENT
         "set(VR2_SUITES_PROGRAM \"$<TARGET_FILE:${target}>\")
set(VR2_SUITES_PREFIX ${target})
set(VR2_SUITES_CASEWISE \"${VR2_TEST_CASEWISE}\")
set(VR2_SUITES_DIR \"${CMAKE_CURRENT_BINARY_DIR}\")
set(VR2_SUITES_LABEL ${label})
set(VR2_SUITES_ENV \"${VR2_TRACE_ENV}\")
set(VR2_SUITES_LIST \"${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.txt\")
include(\"${CMAKE_SOURCE_DIR}/cmake/gtest_suites.cmake\")
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
    return()
  endif()
  # A few processes per program, each running its share of the tests: a process per test
  # case would pay the program's start-up (large under the sanitizers) once per case. A
  # program whose cases take a few seconds in all runs as fewer (VR2_TEST_SHARDS_<target>).
  set(shards ${VR2_TEST_SHARDS})
  if(DEFINED VR2_TEST_SHARDS_${target})
    set(shards ${VR2_TEST_SHARDS_${target}})
  endif()
  math(EXPR last "${shards} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${target}.${shard} COMMAND ${target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${target}.${shard} PROPERTIES LABELS ${label}
                         ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard};${VR2_TRACE_ENV}")
  endforeach()
endfunction()

# vr2_benchmarks(<folder> DEPS <targets>... [TEST_ARGS <arguments>...])
# One benchmark program per folder, bench_<folder>, from every .cpp in bench/<folder>. Each
# is also a test labelled "bench" that runs every benchmark once for a moment (or as
# TEST_ARGS say, e.g. a filter leaving out rows too slow for it), so a broken one shows; the
# figures come from running the program alone.
function(vr2_benchmarks folder)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_ARGS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" prefix ${folder})
  set(target bench_${prefix})
  add_executable(${target} ${srcs})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} benchmark::benchmark_main vr2_warnings)
  vr2_register(${target} bench/${folder})
  if(NOT ARG_TEST_ARGS)
    set(ARG_TEST_ARGS --benchmark_min_time=0.001)
  endif()
  add_test(NAME ${target} COMMAND ${target} ${ARG_TEST_ARGS})
  set_tests_properties(${target} PROPERTIES LABELS bench)
endfunction()

# vr2_precompile_headers(<target> <header>...)
# Precompiles the headers for the target and every target that reuses them (REUSE_FROM), so
# that the compiler cache hashes a small checksum of the header's meaning in place of the
# header on each of their compiles (cmake/pch_checksum.sh, with pch_external_checksum set by
# the compiler launcher of CMakeLists.txt): a cache hit does not read the whole header again,
# and with clang, whose
# header holds the absolute paths of its inputs (and, without -fno-pch-timestamp, their
# modification times), a compile of the users stays the same in every clone. clang's users
# name only the precompiled file, which the cache sees relative to the tree, not also its
# source header by absolute path as CMake's own options for clang do (the file holds
# everything the header declares).
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -Xclang -include-pch -Xclang <PCH_FILE>)
endif()
function(vr2_precompile_headers target)
  target_precompile_headers(${target} PRIVATE ${ARGN})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE SHELL:-Xclang -fno-pch-timestamp)
  endif()
  set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER
               ${CMAKE_SOURCE_DIR}/cmake/pch_checksum.sh ${CMAKE_SOURCE_DIR} ${CMAKE_CXX_COMPILER_LAUNCHER})
endfunction()

# vr2_unity(<target>...)
# Opts targets in to unity compiles when VR2_UNITY is on (in every flavour):
# their C++ sources are compiled VR2_UNITY_BATCH at a time, each batch one generated file that
# includes them by their path from the source root, so the generated file reads the same in
# every clone and another clone's compile of it is a cache hit. Headers shared by a batch are
# read once, which is most of a file's compile in this tree. The sanitizer flavour includes each
# batch's files in the reverse order: the files before a file in one flavour's batch come after
# it in the other's, so a file that leans on an include only a neighbour before it makes still
# fails in one of them. The layer check reads the sources themselves either way. A file marked
# SKIP_UNITY_BUILD_INCLUSION compiles alone (one that differs by clone, so that the batches
# around it stay the same in every clone). A target joins
# only when its files' file-scope names do not clash (anonymous namespaces and statics are one
# scope within a batch): a clash is mended by renaming.
option(VR2_UNITY "Compile the targets opted in with vr2_unity a batch of files at a time" OFF)
set(VR2_UNITY_BATCH 8 CACHE STRING "Source files in each unity compile")
function(vr2_unity)
  if(NOT VR2_UNITY)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    if(NOT TARGET ${target})
      continue()  # not in this configuration (e.g. tests or benchmarks off)
    endif()
    get_target_property(srcs ${target} SOURCES)
    get_target_property(target_dir ${target} SOURCE_DIR)
    get_target_property(binary_dir ${target} BINARY_DIR)
    set(files "")
    foreach(src IN LISTS srcs)
      if(NOT src MATCHES "\\.cpp$")
        continue()
      endif()
      get_source_file_property(alone ${src} DIRECTORY ${target_dir} SKIP_UNITY_BUILD_INCLUSION)
      cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${target_dir} NORMALIZE)
      cmake_path(IS_PREFIX CMAKE_SOURCE_DIR ${src} NORMALIZE in_tree)
      if(in_tree AND NOT alone)
        list(APPEND files ${src})
      endif()
    endforeach()
    list(SORT files)
    list(LENGTH files count)
    set(batch 0)
    set(index 0)
    set(content "")
    set(members "")
    set(generated "")
    foreach(src IN LISTS files)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
      if(VR2_SANITIZE)
        string(PREPEND content "#include \"${rel}\"\n")
      else()
        string(APPEND content "#include \"${rel}\"\n")
      endif()
      list(APPEND members ${src})
      math(EXPR index "${index} + 1")
      math(EXPR in_batch "${index} % ${VR2_UNITY_BATCH}")
      if(in_batch EQUAL 0 OR index EQUAL count)
        set(out ${binary_dir}/unity/${target}_${batch}.cpp)
        # Written only when it changes, so a reconfigure recompiles nothing.
        file(CONFIGURE OUTPUT ${out} CONTENT "// Compiles these files of ${target} as one.\n${content}" @ONLY)
        list(APPEND generated ${out})
        set_source_files_properties(${members} DIRECTORY ${target_dir} PROPERTIES HEADER_FILE_ONLY ON)
        math(EXPR batch "${batch} + 1")
        set(content "")
        set(members "")
      endif()
    endforeach()
    target_sources(${target} PRIVATE ${generated})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # A class a source file defines for itself may hold types of its anonymous namespace;
      # gcc warns of that only when the file is not the one compiled, as in a batch.
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endforeach()
endfunction()

# vr2_fuzz_target(<name> DEPS <targets>... [CORPUS <folder>])
# The libFuzzer program fuzz_<name> from fuzz/<name>.cpp, entered in the list the test
# script runs (fuzz_targets.txt in the build folder: the program's path and its seed-corpus
# folder, a tab between them). The other flavours declare it too, not built by default and
# with a main that runs the files it is given, so that the layer check holds its includes to
# the libraries it links in every flavour.
function(vr2_fuzz_target name)
  cmake_parse_arguments(ARG "" "CORPUS" "DEPS" ${ARGN})
  set(target fuzz_${name})
  if(NOT VR2_SANITIZE)
    add_executable(${target} EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp
                   ${CMAKE_CURRENT_SOURCE_DIR}/support/run_inputs.cpp)
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} vr2_warnings)
    vr2_register(${target} fuzz/${name}.cpp)
    return()
  endif()
  add_executable(${target} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} vr2_warnings)
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  vr2_register(${target} fuzz/${name}.cpp)
  add_dependencies(fuzz_targets ${target})
  if(NOT ARG_CORPUS)
    set(ARG_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  endif()
  set_property(GLOBAL APPEND PROPERTY VR2_FUZZ_LIST "$<TARGET_FILE:${target}>\t${ARG_CORPUS}")
endfunction()

# Project targets among a list of link items (generator expressions of static libraries'
# private dependencies, $<LINK_ONLY:x>, are left out: they are not part of the interface).
function(_vr2_project_deps items out)
  get_property(registered GLOBAL PROPERTY VR2_REGISTERED)
  set(deps "")
  foreach(item IN LISTS items)
    if(item IN_LIST registered)
      list(APPEND deps ${item})
    endif()
  endforeach()
  set(${out} ${deps} PARENT_SCOPE)
endfunction()

# After every folder is read: refuses a link to a higher layer, and writes the layer
# manifest the layer check reads (layers.txt in the build folder) and the fuzz list.
function(vr2_finish_layers)
  get_property(registered GLOBAL PROPERTY VR2_REGISTERED)
  set(lines "# Written by CMake for scripts/check_layers.py; regenerated at every configure.\n")
  set(i 0)
  foreach(layer IN LISTS VR2_LAYERS)
    string(REPLACE "+" ";" folders "${layer}")
    foreach(folder IN LISTS folders)
      string(APPEND lines "layer\t${i}\t${folder}\n")
    endforeach()
    math(EXPR i "${i} + 1")
  endforeach()
  set(roots ".")
  foreach(target IN LISTS registered)
    get_target_property(target_roots ${target} VR2_ROOT)
    list(GET target_roots 0 root)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      set(all_links "")
    else()
      get_target_property(all_links ${target} LINK_LIBRARIES)
    endif()
    get_target_property(iface_links ${target} INTERFACE_LINK_LIBRARIES)
    _vr2_project_deps("${iface_links}" public)
    _vr2_project_deps("${all_links}" direct)
    set(private ${direct})
    if(public)
      list(REMOVE_ITEM private ${public})
    endif()
    vr2_layer_of(${root} layer)
    foreach(dep IN LISTS public private)
      get_target_property(dep_root ${dep} VR2_ROOT)
      list(GET dep_root 0 dep_root)
      vr2_layer_of(${dep_root} dep_layer)
      if(dep_layer GREATER layer)
        message(FATAL_ERROR "${target} (${root}) links ${dep} (${dep_root}), a higher layer: "
                            "a lower layer calls up only through a registration it owns")
      endif()
    endforeach()
    list(JOIN public "," public)
    list(JOIN private "," private)
    list(JOIN target_roots "," root)
    if(type STREQUAL "EXECUTABLE")
      set(kind program)
    elseif(type STREQUAL "INTERFACE_LIBRARY")
      set(kind interface)
    else()
      set(kind library)
    endif()
    string(APPEND lines "target\t${target}\t${root}\t${layer}\t${kind}\t${public}\t${private}\n")
    get_target_property(public_headers ${target} VR2_PUBLIC_HEADERS)
    if(public_headers)
      list(JOIN public_headers "," public_headers)
      string(APPEND lines "public\t${target}\t${public_headers}\n")
    endif()
    foreach(prop INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
      if(type STREQUAL "INTERFACE_LIBRARY" AND prop STREQUAL "INCLUDE_DIRECTORIES")
        continue()
      endif()
      get_target_property(dirs ${target} ${prop})
      foreach(dir IN LISTS dirs)
        string(FIND "${dir}/" "${CMAKE_SOURCE_DIR}/" at)
        if(at EQUAL 0)
          file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
          if(rel STREQUAL "")
            set(rel ".")
          endif()
          list(APPEND roots ${rel})
        endif()
      endforeach()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES roots)
  foreach(root IN LISTS roots)
    string(APPEND lines "include\t${root}\n")
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/layers.txt CONTENT "${lines}" @ONLY)

  get_property(traces GLOBAL PROPERTY VR2_TRACE_LIST)
  list(JOIN traces "\n" traces)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/trace_fixtures.txt CONTENT "${traces}\n" @ONLY)

  get_property(fuzz GLOBAL PROPERTY VR2_FUZZ_LIST)
  if(fuzz)
    list(JOIN fuzz "\n" fuzz)
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz_targets.txt CONTENT "${fuzz}\n")
  endif()
endfunction()
