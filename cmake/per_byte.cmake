# The sources whose loops run for every restored byte: the codec's decoder, the CRC and the
# read-ahead. The stubs are otherwise built for size; these are built for speed in both (the Windows
# stub's MinSizeRel build and the musl console stub), at QZA_PER_BYTE_OPTIMIZATION.
set(QZA_PER_BYTE_OPTIMIZATION -O2 CACHE STRING "Optimisation of the per-byte sources in size-optimised stubs")

# qza_per_byte_sources(FILE...): FILEs (relative to the calling folder) are per-byte sources.
function(qza_per_byte_sources)
  foreach(file ${ARGN})
    get_filename_component(path ${file} ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY QZA_PER_BYTE_SOURCES ${path})
    if(CMAKE_BUILD_TYPE STREQUAL "MinSizeRel")
      set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS ${QZA_PER_BYTE_OPTIMIZATION})
    endif()
  endforeach()
endfunction()
