# The date of a package: SOURCE_DATE_EPOCH or, where it is unset, the time of
# the last commit of the source tree itself (`git log -1 -- .` there, so a
# tree inside another repository is dated by its own files), so two builds
# of one commit give the same package. A checkout owned by another user is
# read all the same (git would refuse it as of dubious ownership). Where no
# date can be found, a package build fails and says why.
#
# adequacy_source_date(DIR OUT WHY): the commit time of DIR into OUT, or
# an empty OUT and the reason into WHY.
function(adequacy_source_date dir out why)
  execute_process(COMMAND git -c "safe.directory=${dir}" -C "${dir}" log -1 --format=%ct -- .
                  OUTPUT_VARIABLE _time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_VARIABLE _error
                  ERROR_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _failed)
  if(NOT _failed AND _time MATCHES "^[0-9]+$")
    set(${out} "${_time}" PARENT_SCOPE)
    set(${why} "" PARENT_SCOPE)
  else()
    if(_error STREQUAL "")
      set(_error "no commit of ${dir} is found")
    endif()
    set(${out} "" PARENT_SCOPE)
    set(${why} "${_error}" PARENT_SCOPE)
  endif()
endfunction()

# At configure time: without a date no package can be built, and the build
# says so at once, not only when a package is made.
function(adequacy_warn_if_undated dir)
  if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    adequacy_source_date("${dir}" _time _why)
    if(_time STREQUAL "")
      message(WARNING "A package of this tree cannot be dated (${_why}): set SOURCE_DATE_EPOCH to build one.")
    endif()
  endif()
endfunction()

# In cpack's staging scripts: sets SOURCE_DATE_EPOCH, unless it is set, to
# the tree's last commit, or stops the package build and says why.
function(adequacy_date_the_package dir)
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    return()
  endif()
  adequacy_source_date("${dir}" _commit_time _why)
  if(_commit_time STREQUAL "")
    message(FATAL_ERROR "cannot date the package: ${_why}\n"
                        "Set SOURCE_DATE_EPOCH to the time the package should carry.")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${_commit_time}")
endfunction()
