# The Debian package and the RPM of each Linux tree (the native one, the
# cross trees of cmake/linux-targets.txt and their release twins), made with
# CPack (`cpack -G DEB`, `cpack -G RPM`). Both are the same bytes when built
# again from the same commit with the same SOURCE_DATE_EPOCH.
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
    "list the ODBC data sources whose driver is registered")
# CPack puts the summary before this, as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "pelquin asks the ODBC driver manager, unixODBC, for the registered drivers
and the data sources, and lists each data source whose driver is registered
with it, with the name of its driver as the data source writes it: the data
sources that an application going through unixODBC can name. unixODBC keeps
one driver list for every word size and does not check that a driver's
library is there, so a listed data source can still fail to load its driver.")
# CPack labels a package by the machine that makes it (amd64, x86_64), not
# by the one the compiler builds for: each name as its package format spells
# it, from the processor's row of the targets' table (which the top
# CMakeLists.txt has read).
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${pelquin_target_deb})
set(CPACK_RPM_PACKAGE_ARCHITECTURE ${pelquin_target_rpm})
# The driver manager's library comes in through the shared-library
# dependency mechanism, not a version written by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross tree's sysroot holds the libraries, and in its DEBIAN folder the
# symbols and shlibs files of their packages, which dpkg-shlibdeps reads for
# a library it finds there.
if(PELQUIN_SYSROOT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PELQUIN_SYSROOT}/lib/${CMAKE_LIBRARY_ARCHITECTURE}
                                                  ${PELQUIN_SYSROOT}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE})
endif()
# The driver manager's own tools, which the README's troubleshooting uses.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS odbcinst)
set(CPACK_STRIP_FILES ON)
# Modes of our own, whatever the builder's umask, and the RPM's licence file:
# the staging folder is set right before each package is made from it.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/staging.cmake)
set(CPACK_PELQUIN_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
# RPM wants the summary capitalised; Debian's synopsis is not.
set(CPACK_RPM_PACKAGE_SUMMARY "List the ODBC data sources whose driver is registered")
set(CPACK_RPM_PACKAGE_GROUP "Applications/Databases")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_CURRENT_LIST_DIR}/rpm-changelog)
# The driver manager's library and libc come in as rpm finds them in the
# program, as libodbc.so.2()(64bit) and the like.
set(CPACK_RPM_PACKAGE_AUTOREQPROV ON)
set(CPACK_RPM_PACKAGE_SUGGESTS unixODBC)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack-project.cmake)
set(CPACK_RPM_USER_FILELIST "%license /usr/share/licenses/pelquin/LICENSE"
    "%doc /usr/share/doc/pelquin/README.md.gz" "%doc /usr/share/doc/pelquin/driver-managers.md.gz"
    "%doc /usr/share/doc/pelquin/examples")
# The folders that every system has are not the package's own.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/man /usr/share/man/man1 /usr/share/doc /usr/share/licenses)
# rpm's own way to a reproducible package: the build time and every file
# time from SOURCE_DATE_EPOCH, a fixed build host, no build-id links.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define _buildhost reproducible
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _build_id_links none
%define packager ${CPACK_PACKAGE_CONTACT}")
include(CPack)
