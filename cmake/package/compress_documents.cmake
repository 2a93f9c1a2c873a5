# Run by cpack in its staging folder before the package is made: the manual
# page and the changelog compressed as Debian has them (gzip -9n, so that no
# time stamp of the build goes in).
file(GLOB_RECURSE _documents "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man1/*.1"
                             "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/adequacy/changelog")
if(NOT _documents)
  message(FATAL_ERROR "no manual page or changelog under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(_document IN LISTS _documents)
  execute_process(COMMAND gzip -9nf "${_document}" RESULT_VARIABLE _failed)
  if(_failed)
    message(FATAL_ERROR "gzip ${_document} failed")
  endif()
endforeach()
