# qza_windows_resources(TARGET DESCRIPTION): gives a Windows program of the project its application
# manifest and a version record with the project's version and DESCRIPTION as its file description.
function(qza_windows_resources target description)
  set(QZA_FILE_DESCRIPTION "${description}")
  set(QZA_MANIFEST_FILE "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/qza.manifest")
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/version.rc.in ${generated} @ONLY)
  target_sources(${target} PRIVATE ${generated})
  # The manifest is read by the resource compiler: a change to it must rebuild the resources.
  set_source_files_properties(${generated} PROPERTIES OBJECT_DEPENDS ${QZA_MANIFEST_FILE})
endfunction()
