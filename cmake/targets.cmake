# The Linux builds' table, cmake/linux-targets.txt, for CMake, as
# tools/targets.sh reads it.
# pelquin_linux_targets(VAR): VAR is the list of the trees, in the table's
# order, less those missing on this Debian release (field missing_on).
# pelquin_linux_target(FIELD VALUE PREFIX): the row whose FIELD is
# VALUE, as PREFIX_<field> for each of its fields ("-" as empty); PREFIX_tree
# is empty when there is no such row.
set(PELQUIN_TARGETS_READER ${CMAKE_CURRENT_LIST_DIR}/../tools/targets.sh)

# pelquin_linux_table(VAR ARG...): the lines targets.sh prints with ARGs.
function(pelquin_linux_table var)
  execute_process(COMMAND sh ${PELQUIN_TARGETS_READER} ${ARGN}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "tools/targets.sh ${ARGN} failed (${status}): ${err}")
  endif()
  string(REGEX REPLACE "\n$" "" out "${out}")
  string(REPLACE ";" "\\;" out "${out}")
  string(REPLACE "\n" ";" out "${out}")
  set(${var} "${out}" PARENT_SCOPE)
endfunction()

function(pelquin_linux_targets var)
  pelquin_linux_table(trees tree)
  set(${var} "${trees}" PARENT_SCOPE)
endfunction()

function(pelquin_linux_target field value prefix)
  pelquin_linux_table(header --fields)
  string(REPLACE "\t" ";" names "${header}")
  list(FIND names ${field} column)
  if(column LESS 0)
    message(FATAL_ERROR "cmake/linux-targets.txt has no field ${field}")
  endif()
  pelquin_linux_table(rows --every ${names})
  set(${prefix}_tree "" PARENT_SCOPE)
  foreach(row IN LISTS rows)
    string(REPLACE "\t" ";" fields "${row}")
    list(GET fields ${column} found)
    if(found STREQUAL value)
      foreach(name IN LISTS names)
        list(POP_FRONT fields cell)
        if(cell STREQUAL "-")
          set(cell "")
        endif()
        set(${prefix}_${name} "${cell}" PARENT_SCOPE)
      endforeach()
      return()
    endif()
  endforeach()
endfunction()
