# The Debian package and the RPM of the native build, made with CPack
# (`cpack -G DEB`, `cpack -G RPM`). Both are the same bytes when built again
# from the same commit with the same SOURCE_DATE_EPOCH.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelquin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "pelquin developers <pelquin@example.org>")
set(CPACK_PACKAGE_VENDOR "pelquin developers")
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
# Modes of our own, whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Applications/Databases")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_CURRENT_LIST_DIR}/rpm-changelog)
# The driver manager's library and libc come in as rpm finds them in the
# program, as libodbc.so.2()(64bit) and the like.
set(CPACK_RPM_PACKAGE_AUTOREQPROV ON)
# The folders that every system has are not the package's own.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/man /usr/share/man/man1 /usr/share/doc)
# rpm's own way to a reproducible package: the build time and every file
# time from SOURCE_DATE_EPOCH, a fixed build host, no build-id links.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define _buildhost reproducible
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _build_id_links none
%define packager ${CPACK_PACKAGE_CONTACT}")
include(CPack)
