# Refuses an #include that reaches a layer the including layer may not use.
#
# Run with cmake -P, once per layer: ROOT is the source tree, FOLDER the layer's folder under Project/
# and ALLOWED the folders under Project/ that its files may include, its own among them, separated by
# commas. Every "Project/..." include of every file under the folder must name one of the allowed
# folders. WINDOWS, when true, lets the layer include <windows.h>; the other layers name the handles
# they need through Project/platform/handle_types.h, and an include of <windows.h> there is refused.
# STAMP, when given, is written after a clean check, so that a build checks again only when a file of
# the layer changes.
cmake_minimum_required(VERSION 3.21)

string(REPLACE "," ";" allowed "${ALLOWED}")
file(GLOB_RECURSE files "${ROOT}/Project/${FOLDER}/*.h" "${ROOT}/Project/${FOLDER}/*.cpp")
set(wrong "")
foreach(file IN LISTS files)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]Project/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]Project/([^\">]*)[\">].*" "\\1" target "${line}")
    set(permitted FALSE)
    foreach(folder IN LISTS allowed)
      string(FIND "${target}" "${folder}/" at)
      if(at EQUAL 0)
        set(permitted TRUE)
      endif()
    endforeach()
    if(NOT permitted)
      file(RELATIVE_PATH shown "${ROOT}" "${file}")
      string(APPEND wrong "  ${shown} includes Project/${target}\n")
    endif()
  endforeach()
  if(NOT WINDOWS)
    file(STRINGS "${file}" windows REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][Ww][Ii][Nn][Dd][Oo][Ww][Ss]\\.[Hh][\">]")
    if(windows)
      file(RELATIVE_PATH shown "${ROOT}" "${file}")
      string(APPEND wrong "  ${shown} includes <windows.h>\n")
    endif()
  endif()
endforeach()

if(wrong)
  string(REPLACE ";" ", " shown_allowed "${allowed}")
  if(WINDOWS)
    set(windows_rule "")
  else()
    set(windows_rule ", and not <windows.h>")
  endif()
  message(FATAL_ERROR "Includes against the direction of the layers: Project/${FOLDER} may include "
                      "only Project/{${shown_allowed}}${windows_rule}.\n${wrong}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
