# What a unity build (CMAKE_UNITY_BUILD, on in every preset) compiles file by file. It
# includes a target's sources into a few files, so that their headers are read once a batch;
# sources whose file-local names (in an anonymous namespace, or static) meet those of another
# source of the same target cannot share one.

# Targets whose sources all follow one pattern of file-local names: the script classes each
# define their `properties`, `methods` and functions such as `getError` (nodejs/scriptClass.h).
set(KQ_UNITY_OFF_TARGETS nodeJsKQScript)

# Single sources: one entry a target, its name first, then those of its sources, relative to
# the folder that makes it. A configuration without the target skips its entry.
set(KQ_UNITY_ALONE
  "storage kqOSError.cpp kqTempFile.cpp stats/kqFrameStats.cpp"
  "network kqJobListTake.cpp"
  "kqRecordsTest records/exchangeRecordsTest.cpp"
  "kqFrameworkTest kqLogLineTest.cpp"
  "kqNetworkTest kqTcpSocketPeerTest.cpp"
  "kqImagePicTest picRowTest.cpp"
  "kqStorageTest kqDailyStatsTest.cpp"
  "kqToolsTest kqWriteFileTest.cpp"
)

foreach(target IN LISTS KQ_UNITY_OFF_TARGETS)
  if(TARGET ${target})
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
  endif()
endforeach()
foreach(entry IN LISTS KQ_UNITY_ALONE)
  separate_arguments(entry)
  list(POP_FRONT entry target)
  if(NOT TARGET ${target})
    continue()
  endif()
  get_target_property(folder ${target} SOURCE_DIR)
  list(TRANSFORM entry PREPEND ${folder}/)
  set_source_files_properties(${entry} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endforeach()
