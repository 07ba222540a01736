# Run by CPack on each package's staging folder before the package is made
# from it. The modes are the package's own, whatever the builder's umask:
# folders 0755, the program 0755, every other file 0644. The RPM carries the
# licence text where RPM-based systems keep the licences; the Debian package
# has it in its copyright file.
set(stage ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
if(CPACK_GENERATOR STREQUAL "RPM")
  file(MAKE_DIRECTORY ${stage}${CPACK_PACKAGING_INSTALL_PREFIX}/share/licenses/pelquin)
  file(COPY_FILE ${CPACK_PELQUIN_LICENSE}
       ${stage}${CPACK_PACKAGING_INSTALL_PREFIX}/share/licenses/pelquin/LICENSE)
endif()
set(folder OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(data OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(GLOB_RECURSE entries LIST_DIRECTORIES true ${stage}/*)
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY ${entry} OR entry MATCHES "/bin/[^/]+$")
    file(CHMOD ${entry} PERMISSIONS ${folder})
  else()
    file(CHMOD ${entry} PERMISSIONS ${data})
  endif()
endforeach()
