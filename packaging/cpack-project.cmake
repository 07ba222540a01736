# Read by CPack before it makes each package. CPack 3.25's RPM generator
# drops the weak dependencies (Suggests) unless it is told where rpm is, which
# it never looks up itself.
if(CPACK_GENERATOR STREQUAL "RPM")
  find_program(RPM_EXECUTABLE rpm)
endif()
