# Fails, naming the files, when a C++ source of the tree differs from what the
# repository's .clang-format makes of it. Run by ctest (test_formatting):
#   cmake -DSOURCE_DIR=<root> -DCLANG_FORMAT=<program> -P cmake/CheckFormat.cmake
# To mend: clang-format -i on the files named.
if(NOT CLANG_FORMAT OR NOT EXISTS "${CLANG_FORMAT}")
  message(FATAL_ERROR "clang-format was not found; scripts/setup.sh installs it")
endif()

set(folders app base bench faceengine metrics model platform plugins resources tasks tests tools ui)
set(files)
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY "${SOURCE_DIR}/${folder}")
    file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}"
      "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.hpp"
      "${SOURCE_DIR}/${folder}/*.c" "${SOURCE_DIR}/${folder}/*.cc" "${SOURCE_DIR}/${folder}/*.cpp")
    list(APPEND files ${found})
  endif()
endforeach()
list(SORT files)

# One clang-format run for all files; it names each file that differs in a
# diagnostic beginning "<file>:<line>:<column>: error:".
execute_process(COMMAND "${CLANG_FORMAT}" --style=file --dry-run --Werror --ferror-limit=1 ${files}
  WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE diagnostics)
set(unformatted)
if(NOT rc EQUAL 0)
  string(REGEX MATCHALL "[^\n:]+:[0-9]+:[0-9]+: error:" hits "${diagnostics}")
  foreach(hit IN LISTS hits)
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error:$" "" file "${hit}")
    list(APPEND unformatted "${file}")
  endforeach()
  list(REMOVE_DUPLICATES unformatted)
  if(NOT unformatted)
    message(FATAL_ERROR "clang-format failed:\n${diagnostics}")
  endif()
endif()

list(LENGTH files checked)
if(unformatted)
  list(JOIN unformatted "\n  " listing)
  message(FATAL_ERROR "Not formatted as .clang-format asks (clang-format -i on each):\n  ${listing}")
endif()
message(STATUS "${checked} files formatted as .clang-format asks")
