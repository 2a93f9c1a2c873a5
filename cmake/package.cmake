# Installing like any Unix program: the program and its manual page
# (cmake --install), and a Debian package of both (cpack -G DEB) whose
# dependencies come from the libraries the program actually links
# (dpkg-shlibdeps). What only the package carries (the copyright file, the
# changelog, the lintian overrides) is added in cpack's staging folder by
# package/stage.cmake, which also compresses the documents and sets every
# mode, whatever the builder's umask.
include(GNUInstallDirs)

# Folders made by an install are 0755 whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)
install(TARGETS adequacy RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES "${PROJECT_SOURCE_DIR}/doc/adequacy.1" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME adequacy)
set(CPACK_PACKAGE_VENDOR "the adequacy authors")
set(CPACK_PACKAGE_CONTACT "the adequacy authors <adequacy@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "generating-capacity adequacy of a fixed test power system")
set(CPACK_PACKAGE_DESCRIPTION
    "adequacy evaluates the generating-capacity adequacy of one built-in test power
system of 32 generating units with an hourly load model of 52 weeks. It
writes the hourly loads of 30 simulated years to ZAVPU.TXT, prints the
units' forced outage rates, and prints the loss-of-load indices LOLE, LOLH
and LOLP, reproducible bit for bit.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Not stripped: the traceback reads the program's debug information.
set(CPACK_STRIP_FILES OFF)
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/package/stage.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/package/after.cmake")
# Read by stage.cmake: where the package's own files are, and the tree whose
# last commit dates the package when SOURCE_DATE_EPOCH is not set.
set(CPACK_ADEQUACY_PACKAGE_FILES "${CMAKE_CURRENT_LIST_DIR}/package")
set(CPACK_ADEQUACY_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_ADEQUACY_LINK_MAP "${PROJECT_BINARY_DIR}/adequacy.map")
set(CPACK_ADEQUACY_DOC_DIR "${CMAKE_INSTALL_DOCDIR}")
set(CPACK_ADEQUACY_DATAROOT_DIR "${CMAKE_INSTALL_DATAROOTDIR}")
include("${CMAKE_CURRENT_LIST_DIR}/package/source_date.cmake")
adequacy_warn_if_undated("${PROJECT_SOURCE_DIR}")
include(CPack)
