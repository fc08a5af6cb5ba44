# cmake -DROOT=<source tree> -DFILES=<list file> -DSTAMP=<file> -P CheckIncludes.cmake
# Fails with every quoted include that climbs out of its folder
# ("../x.h"): such an include reaches a folder by its place in the source
# tree, past the include roots that keep each layer to the layers below it.
# FILES names a file that lists the sources, one a line. Writes STAMP when
# every file passes.
set(offences "")
file(STRINGS "${FILES}" files)

set(pattern "^[ \t]*#[ \t]*include[ \t]*\"\\.\\./")
foreach(file IN LISTS files)
  # A quick pass first: almost every file has no such line.
  file(STRINGS "${file}" hits REGEX "${pattern}")
  if(NOT hits)
    continue()
  endif()
  file(READ "${file}" content)
  string(REGEX MATCHALL "(^|\n)[ \t]*#[ \t]*include[ \t]*\"\\.\\./[^\n]*" lines "${content}")
  set(from 0)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^\n" "" line "${line}")
    string(SUBSTRING "${content}" ${from} -1 rest)
    string(FIND "${rest}" "${line}" at)
    math(EXPR at "${from} + ${at}")
    string(SUBSTRING "${content}" 0 ${at} before)
    string(REGEX MATCHALL "\n" newlines "${before}")
    list(LENGTH newlines number)
    math(EXPR number "${number} + 1")
    string(LENGTH "${line}" length)
    math(EXPR from "${at} + ${length}")
    file(RELATIVE_PATH shown "${ROOT}" "${file}")
    string(STRIP "${line}" line)
    string(APPEND offences "  ${shown}:${number}: ${line}\n")
  endforeach()
endforeach()

if(offences)
  message(FATAL_ERROR "Relative includes (\"../\") are refused; include from the "
    "layer's root instead (\"ember/graphics/nodes/Node.h\"):\n${offences}")
endif()
file(TOUCH "${STAMP}")
