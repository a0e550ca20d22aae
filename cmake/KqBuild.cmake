# Project-wide build settings: warnings, sanitizers, fuzzing and the add-on's headers.

option(KQ_BUILD_TESTS "Build the tests" ON)
option(KQ_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KQ_FUZZ "Build the libFuzzer targets (clang only)" OFF)
option(KQ_BENCH "Define the benchmarks (built by --target benchmarks, not with the rest)" ON)

# A compiler cache where one is installed (scripts/install.sh installs Debian's ccache; it
# keeps its cache in the user's home, outside the tree), unless a launcher is chosen.
find_program(KQ_CCACHE ccache)
if(KQ_CCACHE)
  foreach(language C CXX)
    if(NOT DEFINED CMAKE_${language}_COMPILER_LAUNCHER AND NOT DEFINED ENV{CMAKE_${language}_COMPILER_LAUNCHER})
      set(CMAKE_${language}_COMPILER_LAUNCHER ${KQ_CCACHE})
    endif()
  endforeach()
endif()

# Warnings on everywhere; they fail the build where CMAKE_COMPILE_WARNING_AS_ERROR is on,
# as every preset sets it.
add_compile_options(-Wall -Wextra)

if(KQ_SANITIZE OR KQ_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(KQ_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KQ_FUZZ needs clang (use the 'fuzz' preset)")
  endif()
  # Coverage feedback in every library the fuzz targets link.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Adds a source folder (and so its targets; with EXCLUDE_FROM_ALL they are built only when
# asked for). A listed folder without a CMakeLists.txt stops the configuration: skipping it
# would drop a deliverable or its tests without a word.
function(kq_add_folder folder)
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${folder}/CMakeLists.txt)
    message(FATAL_ERROR "kq_add_folder: ${folder} has no CMakeLists.txt")
  endif()
  add_subdirectory(${PROJECT_SOURCE_DIR}/${folder} ${PROJECT_BINARY_DIR}/${folder} ${ARGN})
endfunction()

# Node-API headers come from the pinned npm packages, not from wherever Node.js lives.
set(KQ_NODE_MODULES ${PROJECT_SOURCE_DIR}/node_modules)

if(KQ_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  # The `node --test` suites and the farm-server test peer run on it.
  find_program(KQ_NODE node REQUIRED)
endif()

# kq_add_gtest(<name> SOURCES ... [LIBS ...] [WAITING <test> ...]): a GoogleTest binary whose
# cases ctest runs one by one. WAITING names its tests that spend most of their time waiting
# (time-outs run out): ctest starts them first, so that they wait beside the other tests
# rather than after them.
function(kq_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;WAITING" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # A unity build includes the sources into one file, where GCC takes a fixture in an
  # anonymous namespace for a header's type with internal linkage (-Wsubobject-linkage);
  # in a test's own source that is sound.
  set_target_properties(${name} PROPERTIES UNITY_BUILD_CODE_BEFORE_INCLUDE
    "#if defined(__GNUC__) && !defined(__clang__)\n#pragma GCC diagnostic ignored \"-Wsubobject-linkage\"\n#endif")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE KQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KQ_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(ARG_WAITING)
    # The cases exist once the discovery's file has run: ctest reads this file after it.
    set(first ${CMAKE_CURRENT_BINARY_DIR}/${name}_waiting.cmake)
    file(CONFIGURE OUTPUT ${first} CONTENT "set_tests_properties(${ARG_WAITING} PROPERTIES COST 1000)\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${first})
  endif()
endfunction()

# kq_add_node_test(<name> <file.test.js>): a `node --test` suite.
# The suite finds the built add-on, plug-ins and tools through KQ_BINARY_DIR.
function(kq_add_node_test name file)
  add_test(NAME ${name}
    COMMAND ${KQ_NODE} --test --test-reporter=spec ${CMAKE_CURRENT_SOURCE_DIR}/${file}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set(env "KQ_BINARY_DIR=${PROJECT_BINARY_DIR}" "KQ_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(KQ_SANITIZE)
    # Node.js itself is not instrumented: the sanitizer runtime must be loaded first.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
      OUTPUT_VARIABLE asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    list(APPEND env "LD_PRELOAD=${asan_runtime}" "ASAN_OPTIONS=detect_leaks=0")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
endfunction()
