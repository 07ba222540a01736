# Makes the Windows zip from the two cross-built programs:
#   cmake -DWIN32_EXE=... -DWIN64_EXE=... -DVERSION=... -DOUTPUT_DIR=... -P windows_zip.cmake
set(name pelquin-${VERSION}-windows)
set(stage ${OUTPUT_DIR}/${name})
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage})
file(COPY_FILE ${WIN32_EXE} ${stage}/pelquin32.exe)
file(COPY_FILE ${WIN64_EXE} ${stage}/pelquin64.exe)
# Windows readers want CR LF.
file(READ ${CMAKE_CURRENT_LIST_DIR}/windows-readme.txt readme)
string(REPLACE "\n" "\r\n" readme "${readme}")
file(WRITE ${stage}/README.txt "${readme}")
file(REMOVE ${OUTPUT_DIR}/${name}.zip)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E tar cf ${name}.zip --format=zip ${name}
  WORKING_DIRECTORY ${OUTPUT_DIR}
  RESULT_VARIABLE result)
if(result)
  message(FATAL_ERROR "could not make ${name}.zip")
endif()
message(STATUS "${OUTPUT_DIR}/${name}.zip")
