# Writes, in each folder of plug-in libraries, the file the loaders check the
# libraries against (base/libraryfile.h): every library's and program's
# SHA-256, one "<digest>  <file name>" line each.
#   cmake -DFOLDERS=<folder>[;<folder>...] -P WritePluginDigests.cmake
foreach(folder IN LISTS FOLDERS)
  if(NOT IS_DIRECTORY "${folder}")
    continue()
  endif()
  file(GLOB candidates LIST_DIRECTORIES false RELATIVE "${folder}" "${folder}/*.so" "${folder}/zendleprobe")
  list(SORT candidates)
  set(lines "")
  foreach(name IN LISTS candidates)
    file(SHA256 "${folder}/${name}" digest)
    string(APPEND lines "${digest}  ${name}\n")
  endforeach()
  set(target "${folder}/libraries.sha256")
  set(old "")
  if(EXISTS "${target}")
    file(READ "${target}" old)
  endif()
  # Rewritten only when a library changed.
  if(NOT old STREQUAL lines)
    file(WRITE "${target}.new" "${lines}")
    file(RENAME "${target}.new" "${target}")
  endif()
endforeach()
