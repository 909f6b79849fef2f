# Read by ctest after the discovered unit tests: the longest of them start first under -j, so that
# none is left running alone at the end. ctest keeps each test's time after a run and orders by it
# from then on; these weights are for a build folder whose tests have never run. (The long scripts
# get theirs in CMakeLists.txt.) A test renamed or gone is passed over.
cmake_policy(VERSION 3.16)
set(qza_discovered_tests ${archive_tests_TESTS} ${codec_tests_TESTS})
foreach(test ArchiveWriter.ThreadsWriteTheSameArchive Extraction.AnArchiveFromAStreamIsReadOnceInOrder
             BlockEncoder.EveryLevelRoundTrips)
  if(test IN_LIST qza_discovered_tests)
    set_tests_properties(${test} PROPERTIES COST 1000)
  endif()
endforeach()
