# The Debian package of the native build, made with CPack (`cpack -G DEB`).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelquin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "pelquin developers <pelquin@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "list the ODBC data sources whose driver is installed for this word size")
# CPack puts the summary before this, as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "pelquin asks the ODBC driver manager for the installed drivers and the data
sources, and lists each data source whose driver is installed for its own
word size, with the description of that driver. A 32-bit application that
cannot find a data source is often missing the 32-bit driver for it.")
# The driver manager's library comes in through the shared-library
# dependency mechanism, not a version written by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
