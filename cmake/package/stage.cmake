# Run by cpack in its staging folder before the package is made.
#  - The files only the package carries: the copyright file, with a notice
#    for each library the program carries code of (notices.cmake), the
#    changelog and the lintian overrides (a plain `cmake --install` leaves
#    them out).
#  - The manual page and the changelog compressed as Debian has them
#    (gzip -9n: no time stamp of the build goes in).
#  - Every folder 0755, every file 0644 and the program 0755, whatever the
#    builder's umask.
#  - Without SOURCE_DATE_EPOCH, the time of the tree's last commit dates
#    every file, so two builds of one commit give the same package.
set(_prefix "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT EXISTS "${_prefix}/bin/adequacy")
  message(FATAL_ERROR "no installed program under ${_prefix}")
endif()

set(_doc "${_prefix}/${CPACK_ADEQUACY_DOC_DIR}")
set(_overrides "${_prefix}/${CPACK_ADEQUACY_DATAROOT_DIR}/lintian/overrides")
file(MAKE_DIRECTORY "${_doc}" "${_overrides}")
include("${CMAKE_CURRENT_LIST_DIR}/notices.cmake")
adequacy_required_notices("${CPACK_ADEQUACY_LINK_MAP}" _notices)
file(READ "${CPACK_ADEQUACY_PACKAGE_FILES}/copyright" _copyright)
file(WRITE "${_doc}/copyright" "${_copyright}${_notices}")
file(COPY "${CPACK_ADEQUACY_PACKAGE_FILES}/changelog" DESTINATION "${_doc}")
file(COPY_FILE "${CPACK_ADEQUACY_PACKAGE_FILES}/lintian-overrides" "${_overrides}/adequacy")

file(GLOB_RECURSE _documents "${_prefix}/share/man/man1/*.1" "${_doc}/changelog")
foreach(_document IN LISTS _documents)
  execute_process(COMMAND gzip -9nf "${_document}" RESULT_VARIABLE _failed)
  if(_failed)
    message(FATAL_ERROR "gzip ${_document} failed")
  endif()
endforeach()

file(GLOB_RECURSE _files "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
file(GLOB_RECURSE _all LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
set(_folders ${_all})
if(_files)
  list(REMOVE_ITEM _folders ${_files})
endif()
if(_folders)
  file(CHMOD ${_folders} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
             WORLD_EXECUTE)
endif()
if(_files)
  file(CHMOD ${_files} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
file(CHMOD "${_prefix}/bin/adequacy" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
           WORLD_READ WORLD_EXECUTE)

include("${CMAKE_CURRENT_LIST_DIR}/source_date.cmake")
adequacy_date_the_package("${CPACK_ADEQUACY_SOURCE_DIR}")
