# Another tree that this tree's tests run, in the folder its preset gives it:
# sets VAR_dir to the folder and VAR_KEY to each fact that the tree wrote in
# its tree.facts. A tree that is not there stops the configure step, and so
# does a line that is no key=value, which would otherwise leave a fact unset.
function(pelquin_other_tree preset var)
  set(dir ${PROJECT_SOURCE_DIR}/build/${preset})
  if(NOT EXISTS ${dir}/tree.facts)
    message(FATAL_ERROR "These tests need the ${preset} tree, which is not configured. Make it "
      "first: cmake --preset ${preset} && cmake --build --preset ${preset}")
  endif()
  set(${var}_dir ${dir} PARENT_SCOPE)
  # The facts hold paths, which may have letters beyond ASCII: read as
  # anything else, those bytes end the line.
  file(STRINGS ${dir}/tree.facts lines ENCODING UTF-8)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line STREQUAL "")
      continue()
    endif()
    if(NOT line MATCHES "^([a-z_0-9]+)=(.*)$")
      message(FATAL_ERROR "${dir}/tree.facts, line ${number}, is no key=value line: ${line}")
    endif()
    set(${var}_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}" PARENT_SCOPE)
  endforeach()
endfunction()
