# Installing like any Unix program: the program, its manual page, and a
# Debian package of both (cpack -G DEB) whose dependencies come from the
# libraries the program actually links (dpkg-shlibdeps). Compressed files
# are made with gzip -n, so that the package holds no time stamp of the build.
include(GNUInstallDirs)
find_program(ADEQUACY_GZIP gzip REQUIRED)

function(adequacy_gzip source output)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${ADEQUACY_GZIP} -9nc ${source} > ${output}
                     DEPENDS ${source} VERBATIM)
endfunction()

set(_man "${PROJECT_BINARY_DIR}/adequacy.1.gz")
set(_changelog "${PROJECT_BINARY_DIR}/changelog.gz")
adequacy_gzip("${PROJECT_SOURCE_DIR}/doc/adequacy.1" "${_man}")
adequacy_gzip("${PROJECT_SOURCE_DIR}/cmake/package/changelog" "${_changelog}")
add_custom_target(adequacy_documents ALL DEPENDS "${_man}" "${_changelog}")

install(TARGETS adequacy RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES "${_man}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES "${PROJECT_SOURCE_DIR}/cmake/package/copyright" DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES "${_changelog}" DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES "${PROJECT_SOURCE_DIR}/cmake/package/lintian-overrides"
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME adequacy)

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
# Only the program and its documents, not the test-only programs.
set(CPACK_STRIP_FILES OFF)
include(CPack)
