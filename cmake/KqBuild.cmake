# Project-wide build settings: warnings, sanitizers, fuzzing and the add-on's headers.

option(KQ_BUILD_TESTS "Build the tests" ON)
option(KQ_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KQ_FUZZ "Build the libFuzzer targets (clang only)" OFF)
option(KQ_BENCH "Build the benchmarks" OFF)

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

# Adds a source folder (and so its targets). A listed folder without a CMakeLists.txt stops
# the configuration: skipping it would drop a deliverable or its tests without a word.
function(kq_add_folder folder)
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${folder}/CMakeLists.txt)
    message(FATAL_ERROR "kq_add_folder: ${folder} has no CMakeLists.txt")
  endif()
  add_subdirectory(${PROJECT_SOURCE_DIR}/${folder} ${PROJECT_BINARY_DIR}/${folder})
endfunction()

# Node-API headers come from the pinned npm packages, not from wherever Node.js lives.
set(KQ_NODE_MODULES ${PROJECT_SOURCE_DIR}/node_modules)

if(KQ_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  # The `node --test` suites and the farm-server test peer run on it.
  find_program(KQ_NODE node REQUIRED)
endif()

# kq_add_gtest(<name> SOURCES ... [LIBS ...]): a GoogleTest binary whose cases ctest runs one by one.
function(kq_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE KQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KQ_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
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
