# The console stub that qza packs, linked against musl's static C library (Debian's musl-dev)
# rather than glibc's: about 220 KB instead of a megabyte, and like the glibc link it needs nothing
# from the system it lands on. Every source of the stub and its libraries is compiled once more
# against musl's C headers and the compiler's own C++ headers; the C++ runtime comes from the
# compiler's static archives, with shell/stub_runtime_musl.cpp for the two glibc symbols they use.
# QZA_MUSL_STUB is on when musl and a GCC on x86-64 are found; off, qza-sfx links glibc statically.
set(qza_musl_root /usr/lib/x86_64-linux-musl)
set(qza_musl_include /usr/include/x86_64-linux-musl)
set(qza_musl_found OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64" AND
   EXISTS ${qza_musl_root}/libc.a AND EXISTS ${qza_musl_root}/crt1.o AND EXISTS ${qza_musl_include}/stdio.h)
  set(qza_musl_found ON)
endif()
option(QZA_MUSL_STUB "Link the Linux console stub against musl (when found)" ${qza_musl_found})
if(QZA_MUSL_STUB AND NOT qza_musl_found)
  message(FATAL_ERROR "QZA_MUSL_STUB needs musl-dev (${qza_musl_root}) and GCC on x86-64")
endif()

# Appends to the list named by out every library target that target links, directly or through
# others, once each (not target itself).
function(qza_linked_targets target out)
  set(found ${${out}})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(linked ${target} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(linked ${target} LINK_LIBRARIES)
  endif()
  foreach(library ${linked})
    if(TARGET ${library} AND NOT library IN_LIST found)
      list(APPEND found ${library})
      qza_linked_targets(${library} found)
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# name SOURCES...: the stub program from its own sources and every source of qza_shell's libraries,
# with the include folders those libraries give their users.
function(qza_musl_stub name)
  set(sources ${ARGN} stub_runtime_musl.cpp)
  set(libraries qza_shell)
  qza_linked_targets(qza_shell libraries)
  set(includes)
  foreach(library ${libraries})
    get_target_property(dirs ${library} INTERFACE_INCLUDE_DIRECTORIES)
    if(dirs)
      list(APPEND includes ${dirs})
    endif()
    get_target_property(type ${library} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(dir ${library} SOURCE_DIR)
    get_target_property(files ${library} SOURCES)
    foreach(file ${files})
      if(NOT IS_ABSOLUTE ${file})
        set(file ${dir}/${file})
      endif()
      list(APPEND sources ${file})
    endforeach()
  endforeach()
  add_executable(${name} ${sources})
  # The generated CP932 table comes from qza_foundation's folder.
  add_dependencies(${name} qza_foundation)

  # The compiler's C++ headers stay; the C headers are musl's. The C++ headers were configured for
  # glibc: they ask for glibc's version macro and its name for the locale type.
  set(cxx_includes)
  foreach(dir ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
    if(dir MATCHES "c\\+\\+")
      list(APPEND cxx_includes "SHELL:-isystem ${dir}")
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
                  OUTPUT_VARIABLE compiler_include OUTPUT_STRIP_TRAILING_WHITESPACE)
  target_compile_options(${name} PRIVATE -nostdinc ${cxx_includes} "SHELL:-isystem ${compiler_include}"
                         "SHELL:-isystem ${qza_musl_include}" "-D__GLIBC_PREREQ(major,minor)=0" -D__locale_t=locale_t
                         -Os -ffunction-sections -fdata-sections)
  # Size everywhere but in the sources whose loops restore every byte (cmake/per_byte.cmake).
  get_property(per_byte GLOBAL PROPERTY QZA_PER_BYTE_SOURCES)
  foreach(file ${sources})
    if(file IN_LIST per_byte)
      set_source_files_properties(${file} TARGET_DIRECTORY ${name} PROPERTIES COMPILE_OPTIONS
                                  ${QZA_PER_BYTE_OPTIMIZATION})
    endif()
  endforeach()
  target_include_directories(${name} PRIVATE ${includes})

  set(runtime)
  foreach(part crtbeginT.o crtend.o libstdc++.a libsupc++.a libgcc.a libgcc_eh.a)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${part}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REPLACE "." "_" key ${part})
    set(runtime_${key} ${path})
  endforeach()
  # Start files before the objects, the libraries and end files after them, as the compiler driver
  # would place them for a static program.
  target_link_options(${name} PRIVATE -static -nostdlib -s -Wl,--gc-sections
                      ${qza_musl_root}/crt1.o ${qza_musl_root}/crti.o ${runtime_crtbeginT_o})
  target_link_libraries(${name} PRIVATE
    -Wl,--start-group ${runtime_libstdc++_a} ${runtime_libsupc++_a} ${runtime_libgcc_a} ${runtime_libgcc_eh_a}
    ${qza_musl_root}/libc.a -Wl,--end-group ${runtime_crtend_o} ${qza_musl_root}/crtn.o)
endfunction()
