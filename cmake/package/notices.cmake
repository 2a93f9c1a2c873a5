# The notices a package owes for the code its program carries, found from
# the link: every archive the linker's map shows code taken from is matched
# against notices/components, and an archive no line matches stops the
# package. Included by the staging scripts; run as a check of a package's
# copyright file by tools/package-check:
#   cmake -DMAP=build/adequacy.map -DCOPYRIGHT=FILE -P cmake/package/notices.cmake

# adequacy_required_notices(MAP OUT): the texts of the notices, in the
# table's order, each once.
function(adequacy_required_notices map out)
  set(_folder "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/notices")
  file(STRINGS "${_folder}/components" _rows REGEX "^[^#]")
  if(NOT EXISTS "${map}")
    message(FATAL_ERROR "no linker map at ${map}: the notices cannot be told")
  endif()
  # "PATH(MEMBER)" at the start of a line: an archive member the link took.
  file(STRINGS "${map}" _members REGEX "^[^ \t]+\\.a\\(")
  get_filename_component(_map_folder "${map}" DIRECTORY)
  set(_archives)
  foreach(_member IN LISTS _members)
    string(REGEX REPLACE "\\.a\\(.*" ".a" _archive "${_member}")
    get_filename_component(_archive "${_archive}" REALPATH BASE_DIR "${_map_folder}/src")
    list(APPEND _archives "${_archive}")
  endforeach()
  list(REMOVE_DUPLICATES _archives)
  set(_notices)
  foreach(_archive IN LISTS _archives)
    set(_found "")
    foreach(_row IN LISTS _rows)
      string(REGEX MATCH "^([^ ]+) +([^ ]+)$" _ "${_row}")
      set(_pattern "${CMAKE_MATCH_1}")
      set(_notice "${CMAKE_MATCH_2}")
      if(_archive MATCHES "${_pattern}")
        set(_found "${_notice}")
        break()
      endif()
    endforeach()
    if(_found STREQUAL "")
      message(FATAL_ERROR "the program carries code of ${_archive}, whose notice is unknown: add its line to "
                          "${_folder}/components")
    endif()
    if(NOT _found STREQUAL "-")
      list(APPEND _notices "${_found}")
    endif()
  endforeach()
  set(_texts)
  foreach(_row IN LISTS _rows)
    string(REGEX MATCH "([^ ]+)$" _notice "${_row}")
    # list(FIND), not if(IN_LIST): cpack runs this under no policy of its own.
    list(FIND _notices "${_notice}" _wanted)
    list(FIND _done "${_notice}" _seen)
    if(_wanted GREATER -1 AND _seen EQUAL -1)
      list(APPEND _done "${_notice}")
      if(_notice MATCHES "^@(.*)")
        file(READ "${CMAKE_MATCH_1}" _text)
      else()
        file(READ "${_folder}/${_notice}" _text)
      endif()
      string(APPEND _texts "\n${_text}")
    endif()
  endforeach()
  set(${out} "${_texts}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  adequacy_required_notices("${MAP}" _texts)
  # file(READ) folds CR LF (the zip's NOTICES.txt) to LF itself.
  file(READ "${COPYRIGHT}" _copyright)
  string(FIND "${_copyright}" "${_texts}" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "${COPYRIGHT} lacks a notice for code the program carries (from ${MAP})")
  endif()
endif()
