# Run by cpack in its staging folder before the zip is made: NOTICES.txt,
# the notice of each library the program carries code of (notices.cmake),
# in CR LF; then every file 0644 (the program 0755) and dated by
# SOURCE_DATE_EPOCH or, without it, by the tree's last commit, so the zip
# holds nothing of the build's moment.
include("${CMAKE_CURRENT_LIST_DIR}/notices.cmake")
adequacy_required_notices("${CPACK_ADEQUACY_LINK_MAP}" _notices)
string(REGEX REPLACE "^\n" "" _notices "${_notices}")
string(REPLACE "\n" "\r\n" _notices "${_notices}")
file(WRITE "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/NOTICES.txt"
     "adequacy.exe carries code of these libraries, under these notices.\r\n\r\n${_notices}")
include("${CMAKE_CURRENT_LIST_DIR}/source_date.cmake")
adequacy_date_the_package("${CPACK_ADEQUACY_SOURCE_DIR}")
set(_epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT _epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: ${_epoch}")
endif()
file(GLOB _files "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(_file IN LISTS _files)
  if(_file MATCHES "\\.exe$")
    file(CHMOD "${_file}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
               WORLD_EXECUTE)
  else()
    file(CHMOD "${_file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
  execute_process(COMMAND touch -h -d "@${_epoch}" "${_file}")
endforeach()
