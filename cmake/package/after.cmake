# Run by cpack once the packages are made: their containers are made the
# same whoever builds them (umask, time zone, user and group), by
# normalize.py beside this file. SOURCE_DATE_EPOCH was set by the staging.
find_program(_python python3)
if(NOT _python)
  message(FATAL_ERROR "python3 is needed to make the package the same for every builder")
endif()
execute_process(COMMAND "${_python}" "${CMAKE_CURRENT_LIST_DIR}/normalize.py" ${CPACK_PACKAGE_FILES}
                RESULT_VARIABLE _failed)
if(_failed)
  message(FATAL_ERROR "normalizing ${CPACK_PACKAGE_FILES} failed")
endif()
