# Project-wide build settings: warnings, sanitizers, fuzzing and the add-on's headers.

option(KQ_BUILD_TESTS "Build the tests" ON)
option(KQ_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KQ_FUZZ "Build the libFuzzer targets (clang only)" OFF)
option(KQ_BENCH "Build the benchmarks" OFF)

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

# Adds a source folder (and so its targets) when it has a CMakeLists.txt.
function(kq_add_folder folder)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${folder}/CMakeLists.txt)
    add_subdirectory(${PROJECT_SOURCE_DIR}/${folder} ${PROJECT_BINARY_DIR}/${folder})
  endif()
endfunction()

# Node-API headers come from the pinned npm packages, not from wherever Node.js lives.
set(KQ_NODE_MODULES ${PROJECT_SOURCE_DIR}/node_modules)

find_program(KQ_NODE node)

if(KQ_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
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

# kq_add_node_test(<name> <file.test.js> [DEPENDS targets...]): a `node --test` suite.
# The suite finds the built add-on, plug-ins and tools through KQ_BINARY_DIR.
function(kq_add_node_test name file)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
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
