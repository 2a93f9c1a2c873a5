# The Windows zip, as Windows users take a console tool: `cpack -G ZIP` in a
# Windows build gives adequacy-<version>-win64.zip (or -win32.zip) holding
# adequacy.exe, LICENSE.txt, README.txt and NOTICES.txt (the libraries the
# program carries, from its link), with CR LF line ends in the texts.
# package/stage_windows.cmake sets every file's time to the last commit's
# and its mode, so two builds of one commit give the same zip.
install(TARGETS adequacy RUNTIME DESTINATION .)

# The texts with CR LF line ends, as Notepad and every Windows tool read them.
foreach(_text IN ITEMS "LICENSE|LICENSE.txt" "doc/windows-readme.txt|README.txt")
  string(REPLACE "|" ";" _text "${_text}")
  list(GET _text 0 _from)
  list(GET _text 1 _to)
  file(READ "${PROJECT_SOURCE_DIR}/${_from}" _content)
  string(REPLACE "\r\n" "\n" _content "${_content}")
  string(REPLACE "\n" "\r\n" _content "${_content}")
  file(WRITE "${PROJECT_BINARY_DIR}/package-windows/${_to}" "${_content}")
  install(FILES "${PROJECT_BINARY_DIR}/package-windows/${_to}" DESTINATION .)
endforeach()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME adequacy)
set(CPACK_PACKAGE_VENDOR "the adequacy authors")
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_SYSTEM_NAME win32)
endif()
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES OFF)
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/package/stage_windows.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/package/after.cmake")
set(CPACK_ADEQUACY_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_ADEQUACY_LINK_MAP "${PROJECT_BINARY_DIR}/adequacy.map")
include("${CMAKE_CURRENT_LIST_DIR}/package/source_date.cmake")
adequacy_warn_if_undated("${PROJECT_SOURCE_DIR}")
include(CPack)
