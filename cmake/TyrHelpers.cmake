# Shared settings and helper functions for every target of the project.

add_library(tyr_options INTERFACE)
target_include_directories(tyr_options INTERFACE ${PROJECT_SOURCE_DIR})
# Without a build type (or with "None") the project's own optimised build with debug information;
# a named build type (Debug, Release, ...) brings its own flags.
if(NOT CMAKE_BUILD_TYPE OR CMAKE_BUILD_TYPE STREQUAL "None")
  if(TYR5_SANITIZE)
    # The sanitizer build runs the tests: its reports need function names and lines, which the line
    # tables of -g1 give at about half the compile time of full debug information. The tests' own code
    # (targets with TYR5_TEST_CODE set: the test sources, tests/support/ and the fixtures) builds at
    # -Og, a quarter of the compile time of -O2 for the large test sources; the engine keeps -O2.
    target_compile_options(tyr_options INTERFACE $<IF:$<BOOL:$<TARGET_PROPERTY:TYR5_TEST_CODE>>,-Og,-O2> -g1)
  else()
    target_compile_options(tyr_options INTERFACE -O2 -g)
  endif()
  # Each program carries the debug information of every library it links, most of a build folder's
  # size. The linker writes it zlib-compressed, which gdb, addr2line and the sanitizers' symbolizer
  # read (zstd the installed symbolizer cannot). lld, where installed, links several times faster
  # than ld.bfd with the compression included.
  if(TYR5_COMPRESS_DEBUG)
    include(CheckLinkerFlag)
    find_program(TYR5_LLD ld.lld)
    if(TYR5_LLD)
      check_linker_flag(CXX "-fuse-ld=lld" TYR5_HAVE_LLD)
    endif()
    if(TYR5_HAVE_LLD)
      target_link_options(tyr_options INTERFACE -fuse-ld=lld)
      set(CMAKE_REQUIRED_LINK_OPTIONS -fuse-ld=lld)
    endif()
    check_linker_flag(CXX "-Wl,--compress-debug-sections=zlib" TYR5_HAVE_COMPRESS_DEBUG)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    if(TYR5_HAVE_COMPRESS_DEBUG)
      target_link_options(tyr_options INTERFACE -Wl,--compress-debug-sections=zlib)
    endif()
  endif()
endif()
# Float results are fixed to the bit: no contraction into FMA, no fast-math, no -march=native.
target_compile_options(tyr_options INTERFACE -Wall -Wextra -ffp-contract=off)
if(TYR5_WERROR)
  target_compile_options(tyr_options INTERFACE -Werror)
endif()
if(TYR5_SANITIZE)
  target_compile_options(tyr_options INTERFACE
    -fsanitize=address,undefined -fsanitize=float-cast-overflow
    -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(tyr_options INTERFACE -fsanitize=address,undefined -fsanitize=float-cast-overflow)
endif()
target_link_libraries(tyr_options INTERFACE Threads::Threads)
# A fuzz build instruments every library for coverage, so the fuzzers see the code under test.
if(TYR5_FUZZ)
  target_compile_options(tyr_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_options(tyr_options INTERFACE -fsanitize=address,undefined)
endif()

# tyr_library(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# Defines the static library tyr_<name>.
function(tyr_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(tyr_${name} STATIC ${A_SOURCES})
  target_link_libraries(tyr_${name} PUBLIC tyr_options ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  # The support libraries of the tests are test code, wherever they are added from.
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "^${PROJECT_SOURCE_DIR}/tests/")
    set_property(TARGET tyr_${name} PROPERTY TYR5_TEST_CODE ON)
  endif()
endfunction()

# tyr_test(<name> SOURCES ... [LIBS ...] [XVFB] [OWN])
# Adds GoogleTest cases to the test program of their library: one program per folder below tests/
# (tests/layers/kinds/ joins tests/layers/), so the cases of a library are linked once instead of
# once per feature. Cases that run on an X server (XVFB) and cases that link the built-in resources
# (tyr_resources, whose registration a program cannot undo) get programs of their own, so every
# case still runs with exactly the settings and resources it was written for. test_<name> is an
# object library with the sources, for compile definitions and dependencies of its own; a source
# listed by two calls for the same program is built once, by the first. The programs are defined
# by tyr_define_tests() after the last tyr_test. CTest still runs every case as a process of its
# own, with the headless settings and per-build home folders below.
function(tyr_test name)
  cmake_parse_arguments(A "XVFB;OWN" "" "SOURCES;LIBS" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" folder "${folder}")
  set(resources NO)
  if(tyr_resources IN_LIST A_LIBS)
    set(resources YES)
  endif()
  set(xvfb NO)
  if(A_XVFB)
    set(xvfb YES)
  endif()
  set(program ${folder}-${resources}-${xvfb})

  get_property(known GLOBAL PROPERTY TYR5_TEST_SOURCES_${program})
  set(sources)
  foreach(source ${A_SOURCES})
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT source IN_LIST known)
      list(APPEND sources ${source})
      list(APPEND known ${source})
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY TYR5_TEST_SOURCES_${program} ${known})

  find_package(GTest REQUIRED)
  get_property(programs GLOBAL PROPERTY TYR5_TEST_PROGRAMS)
  if(NOT program IN_LIST programs)
    set_property(GLOBAL APPEND PROPERTY TYR5_TEST_PROGRAMS ${program})
  endif()

  # A pkg-config package linked directly brings flags of its own (SDL's -D_REENTRANT) the other
  # sources need not see, and OWN asks for a target of its own (for definitions or dependencies
  # given to test_<name> afterwards): such sources build in their own object library test_<name>.
  # The others join their program's pool.
  if(A_OWN OR A_LIBS MATCHES "(^|;)PkgConfig::" OR NOT TYR5_UNITY_TESTS)
    add_library(test_${name} OBJECT ${sources})
    target_link_libraries(test_${name} PUBLIC tyr_options ${A_LIBS} GTest::gtest)
    set_property(TARGET test_${name} PROPERTY TYR5_TEST_CODE ON)
    set_property(GLOBAL APPEND PROPERTY TYR5_TEST_PARTS_${program} test_${name})
  else()
    # The pool builds its sources a few at a time as one unit: test sources include mostly the same
    # headers, whose parsing and inline code then happen once per unit instead of once per source
    # (about half the compile time). Fixtures in anonymous namespaces are not in a unit's main file,
    # hence -Wno-subobject-linkage; helpers of one source must not clash with another's.
    string(REPLACE "-" "_" pool test_pool_${program})
    if(NOT TARGET ${pool})
      add_library(${pool} OBJECT)
      target_link_libraries(${pool} PUBLIC tyr_options GTest::gtest)
      set_target_properties(${pool} PROPERTIES TYR5_TEST_CODE ON
        UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TYR5_UNITY_TESTS_BATCH})
      target_compile_options(${pool} PRIVATE -Wno-subobject-linkage)
      set_property(GLOBAL APPEND PROPERTY TYR5_TEST_PARTS_${program} ${pool})
    endif()
    target_sources(${pool} PRIVATE ${sources})
    target_link_libraries(${pool} PUBLIC ${A_LIBS})
  endif()
  # The program gets the libraries through test_<name>, but the objects of an object library
  # (tyr_resources) only by linking it itself.
  foreach(lib ${A_LIBS})
    if(TARGET ${lib})
      get_target_property(type ${lib} TYPE)
      if(type STREQUAL "OBJECT_LIBRARY")
        set_property(GLOBAL APPEND PROPERTY TYR5_TEST_OBJECT_LIBS_${program} ${lib})
      endif()
    endif()
  endforeach()
endfunction()

# tyr_define_tests(): after the last tyr_test. Defines the test programs and registers their cases
# with CTest. Tests run headless and with their own, per-build home folders.
function(tyr_define_tests)
  find_package(GTest REQUIRED)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-no-pie" TYR5_HAVE_NO_PIE)
  tyr_mark_test_code(${CMAKE_CURRENT_SOURCE_DIR})
  get_property(programs GLOBAL PROPERTY TYR5_TEST_PROGRAMS)
  set(with_home ${PROJECT_SOURCE_DIR}/cmake/with-test-home ${CMAKE_BINARY_DIR})
  foreach(key ${programs})
    get_property(parts GLOBAL PROPERTY TYR5_TEST_PARTS_${key})
    get_property(libs GLOBAL PROPERTY TYR5_TEST_OBJECT_LIBS_${key})
    # tests_<folder>, with _resources where the folder also has a program without them, and _x11.
    string(REPLACE "-" ";" key_parts ${key})
    list(GET key_parts 0 folder)
    list(GET key_parts 1 resources)
    list(GET key_parts 2 xvfb)
    set(program tests_${folder})
    if(resources AND "${folder}-NO-${xvfb}" IN_LIST programs)
      string(APPEND program _resources)
    endif()
    if(xvfb)
      string(APPEND program _x11)
    endif()
    if(libs)
      list(REMOVE_DUPLICATES libs)
    endif()
    add_executable(${program})
    target_link_libraries(${program} PRIVATE ${parts} tyr_options ${libs} GTest::gtest_main)
    # CTest starts a program for every case. Linked position-dependent, a program starts without
    # applying the million relocations of the sanitizers' and the vtables' pointers: a third less
    # processor time per start in the sanitizer build.
    if(TYR5_HAVE_NO_PIE)
      target_link_options(${program} PRIVATE -no-pie)
    endif()
    # The home, runtime and data folders come from with-test-home.
    set(env
      SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy TYR5_MESSAGE_BOX=stderr
      ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1)
    # Every test runs under `env` with the headless settings above (ctest's ENVIRONMENT property
    # would be flattened by test discovery).
    if(xvfb)
      find_program(XVFB_RUN xvfb-run REQUIRED)
      list(REMOVE_ITEM env SDL_VIDEODRIVER=dummy)
      set_property(TARGET ${program} PROPERTY CROSSCOMPILING_EMULATOR ${with_home} env ${env} ${XVFB_RUN} -a)
    else()
      set_property(TARGET ${program} PROPERTY CROSSCOMPILING_EMULATOR ${with_home} env ${env})
    endif()
    # A generous listing timeout: on a loaded machine a sanitized test program can take seconds to start.
    # Every case is labelled with its folder below tests/ (`ctest -L core` runs the tests of core/).
    gtest_discover_tests(${program} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES LABELS ${folder})
  endforeach()
endfunction()

# tyr_mark_test_code(<folder>): sets TYR5_TEST_CODE on the libraries defined in the folder and its
# sub-folders (such as a folder's own test fixture library).
function(tyr_mark_test_code folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC|OBJECT)_LIBRARY$")
      set_property(TARGET ${target} PROPERTY TYR5_TEST_CODE ON)
    endif()
  endforeach()
  get_property(children DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(child ${children})
    tyr_mark_test_code(${child})
  endforeach()
endfunction()

# tyr_bench(<name> SOURCES ... [LIBS ...])
function(tyr_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(bench_${name} ${A_SOURCES})
  target_link_libraries(bench_${name} PRIVATE tyr_options ${A_LIBS} benchmark::benchmark_main)
endfunction()

# tyr_fuzz(<name> SOURCES ... [LIBS ...])
# Defines the libFuzzer program fuzz_<name>; every target starts with the log silenced (see
# fuzz/support/QuietLog.cpp).
function(tyr_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(fuzz_${name} ${A_SOURCES})
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_${name} PRIVATE tyr_options tyr_fuzz_quiet_log ${A_LIBS})
endfunction()

# tyr_fuzz_seeds(<folder> SOURCES ... [LIBS ...])
# Defines the program fuzz_<folder>_seeds, which writes the starting corpus of the folder's targets
# (see fuzz/support/Seeds.h); fuzz/run runs it before the targets and never runs it as a target.
function(tyr_fuzz_seeds folder)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(fuzz_${folder}_seeds ${A_SOURCES})
  target_link_libraries(fuzz_${folder}_seeds PRIVATE tyr_options ${A_LIBS})
endfunction()

# tyr_subdirectories(): adds every direct sub-folder of the current source folder that has a CMakeLists.txt.
function(tyr_subdirectories)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
include(TyrResources)

# tyr_init_steps(<library> <contributor function> <header>)
# Registers the library's contributor to the system init chain: a function
# `void <contributor function>(tyr::InitChain&)` in namespace tyr, declared in <header> (a path from
# the project root), that fills the library's numbered steps (see app/InitChain.h). Call it in the
# library's CMakeLists.txt after tyr_library(<library> ...). The generated library tyr_engine links
# every registered library and calls the contributors in registration order.
function(tyr_init_steps library function header)
  set_property(GLOBAL APPEND PROPERTY TYR5_INIT_STEP_LIBRARIES tyr_${library})
  set_property(GLOBAL APPEND PROPERTY TYR5_INIT_STEP_FUNCTIONS ${function})
  set_property(GLOBAL APPEND PROPERTY TYR5_INIT_STEP_HEADERS ${header})
endfunction()

# tyr_define_engine(): after every library folder was added. Generates tyr_engine (the library whose
# tyr::contributeAllSteps calls every registered contributor) and the program tyr5, which is placed
# at the root of the build tree. String resource 1 of the program is TYR5_STRING_RESOURCE_1.
set(TYR5_STRING_RESOURCE_1 "" CACHE STRING "The scenario the program plays when none is named, relative to the program's folder")
function(tyr_define_engine)
  get_property(libraries GLOBAL PROPERTY TYR5_INIT_STEP_LIBRARIES)
  get_property(functions GLOBAL PROPERTY TYR5_INIT_STEP_FUNCTIONS)
  get_property(headers GLOBAL PROPERTY TYR5_INIT_STEP_HEADERS)
  if(NOT libraries)
    return()
  endif()
  set(includes "")
  foreach(header ${headers})
    string(APPEND includes "#include \"${header}\"\n")
  endforeach()
  set(calls "")
  foreach(function ${functions})
    string(APPEND calls "    ${function}(chain);\n")
  endforeach()
  set(source ${CMAKE_BINARY_DIR}/engine/EngineSteps.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT
"// Generated by tyr_define_engine from the tyr_init_steps registrations; do not edit.
#include \"app/InitChain.h\"
@includes@
namespace tyr {

void contributeAllSteps(InitChain& chain)
{
@calls@}

}
" @ONLY)
  add_library(tyr_engine STATIC ${source})
  target_link_libraries(tyr_engine PUBLIC tyr_options ${libraries})

  add_executable(tyr5 ${PROJECT_SOURCE_DIR}/app/Main.cpp)
  target_link_libraries(tyr5 PRIVATE tyr_engine tyr_resources)
  target_compile_definitions(tyr5 PRIVATE "TYR5_STRING_RESOURCE_1=\"${TYR5_STRING_RESOURCE_1}\"")
  set_target_properties(tyr5 PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()
