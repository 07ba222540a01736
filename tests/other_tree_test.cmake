# How pelquin_other_tree reads another tree's facts, run with
#   cmake -Dwork=FOLDER -P other_tree_test.cmake
# A tree in a folder whose path has a space and letters beyond ASCII gives
# its paths whole; a line that is no key=value stops with the file and the
# line, rather than setting a variable with no key in its name. Each case
# reads the facts in a cmake process of its own, since an error ends it.
cmake_minimum_required(VERSION 3.25)
if(DEFINED root)
  # One case: the tree "x" in the build folder of ROOT.
  set(PROJECT_SOURCE_DIR ${root})
  include(${CMAKE_CURRENT_LIST_DIR}/other_tree.cmake)
  pelquin_other_tree(x x)
  message("dir=${x_dir}\nprogram=${x_program}\nword_bits=${x_word_bits}")
  return()
endif()

set(root "${work}/my projects/pelquin-ß é")
set(facts "${root}/build/x/tree.facts")
set(failures 0)
# NAME FACTS STATUS EXPECTED: the facts (or "none" for no tree), whether the
# read succeeds (0) or stops (1), and what it prints, whitespace collapsed.
function(facts_case name content status expected)
  file(REMOVE_RECURSE "${work}")
  if(NOT content STREQUAL "none")
    file(WRITE "${facts}" "${content}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} "-Droot=${root}" -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[ \n]+" " " printed "${out}")
  string(REGEX REPLACE "[ \n]+" " " expected "${expected}")
  if(NOT result EQUAL 0)
    set(result 1)
  endif()
  string(FIND "${printed}" "${expected}" at)
  if(result EQUAL status AND at GREATER_EQUAL 0)
    message("${name}: as expected")
  else()
    message("${name}: status ${result}, not ${status}, or not the text\n  ${expected}\nin:\n${out}")
    math(EXPR failures "${failures} + 1")
    set(failures ${failures} PARENT_SCOPE)
  endif()
endfunction()

set(program "${root}/build/x/pelquin")
facts_case(PathBeyondAscii "version=1.0.0\nprogram=${program}\nword_bits=64\n" 0
  "dir=${root}/build/x\nprogram=${program}\nword_bits=64")
facts_case(LineWithoutEquals "version=1.0.0\nprogram ${program}\nword_bits=64\n" 1
  "${facts}, line 2, is no key=value line: program ${program}")
facts_case(KeyOfCapitals "version=1.0.0\n\nword_bits=64\nProgram=${program}\n" 1
  "${facts}, line 4, is no key=value line: Program=${program}")
facts_case(NoTree none 1
  "These tests need the x tree, which is not configured.")
file(REMOVE_RECURSE "${work}")
if(failures)
  message(FATAL_ERROR "${failures} of the cases failed")
endif()
