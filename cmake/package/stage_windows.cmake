# Run by cpack in its staging folder before the zip is made: NOTICES.txt,
# the notice of each library the program carries code of (notices.cmake)
# and the whole text of each licence they cite, in CR LF and UTF-8 with a
# byte-order mark; then every file 0644 (the program 0755) and dated by
# SOURCE_DATE_EPOCH or, without it, by the tree's last commit, so the zip
# holds nothing of the build's moment.
include("${CMAKE_CURRENT_LIST_DIR}/notices.cmake")
adequacy_required_notices("${CPACK_ADEQUACY_LINK_MAP}" _notices)
string(REGEX REPLACE "^\n" "" _notices "${_notices}")
# A notice that cites a licence by a Debian path, which no Windows machine
# has, is followed by that licence's whole text, in the file itself.
string(REGEX MATCHALL "/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]" _cited "${_notices}")
set(_licences "")
if(_cited)
  list(REMOVE_DUPLICATES _cited)
  list(SORT _cited)
  string(APPEND _licences "\nThe licences the notices above cite by a path of Debian's, in full:\n")
  foreach(_path IN LISTS _cited)
    if(NOT EXISTS "${_path}")
      message(FATAL_ERROR "a notice cites ${_path}, which this machine does not have: its text cannot be shipped")
    endif()
    file(READ "${_path}" _text)
    string(APPEND _licences "\n==== ${_path}\n\n${_text}")
  endforeach()
endif()
set(_notices "adequacy.exe carries code of these libraries, under these notices.\n\n${_notices}${_licences}")
string(REPLACE "\n" "\r\n" _notices "${_notices}")
# UTF-8 (the notices name people in their own letters) with a byte-order
# mark, which Notepad on Vista and 7 needs to read it as UTF-8.
string(ASCII 239 187 191 _byte_order_mark)
file(WRITE "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/NOTICES.txt" "${_byte_order_mark}${_notices}")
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
