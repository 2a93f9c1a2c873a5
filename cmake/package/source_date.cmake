# Included by cpack's staging scripts: a package is dated by
# SOURCE_DATE_EPOCH or, where it is unset, by the time of the tree's last
# commit (CPACK_ADEQUACY_SOURCE_DIR), so two builds of one commit give the
# same package. Outside a git checkout it stays unset.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  execute_process(COMMAND git -C "${CPACK_ADEQUACY_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE _commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _no_git)
  if(NOT _no_git AND _commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${_commit_time}")
  endif()
endif()
