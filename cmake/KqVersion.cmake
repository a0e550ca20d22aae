# The product version: project(VERSION) of the top CMakeLists.txt, and kqVersion.h with its
# text for the programs (target kqVersion).
#
# The farm writes its version with a leading blank and a two-digit patch number
# (" 8.3.03"); every program, plug-in and the add-on shows that text.
if(PROJECT_VERSION_PATCH LESS 10)
  set(kq_version_patch 0${PROJECT_VERSION_PATCH})
else()
  set(kq_version_patch ${PROJECT_VERSION_PATCH})
endif()
set(KQ_VERSION_TEXT " ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${kq_version_patch}")

configure_file(${CMAKE_CURRENT_LIST_DIR}/kqVersion.h.in ${PROJECT_BINARY_DIR}/generated/kqVersion.h @ONLY)
add_library(kqVersion INTERFACE)
target_include_directories(kqVersion INTERFACE ${PROJECT_BINARY_DIR}/generated)
