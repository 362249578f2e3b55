# Refuses an #include that reaches a layer the including layer may not use.
#
# Run with cmake -P, once per layer: ROOT is the source tree, FOLDER the layer's folder under Project/
# and ALLOWED the folders under Project/ that its files may include, its own among them, separated by
# commas. Every "Project/..." include of every file under the folder must name one of the allowed
# folders, once its "." and ".." are resolved. An include by a path relative to the including file
# must stay inside the layer's own folder: the way to another layer is its "Project/..." name, which
# this check reads. WINDOWS, when true, lets the layer include the Windows headers; every other layer
# includes, of what lies outside Project/, the C++ standard library's headers alone (their names have
# no extension and no folder, which every header of the Windows SDK has), and names the handles it
# needs through Project/platform/handle_types.h. STAMP, when given, is written after a clean check, so
# that a build checks again only when a file of the layer changes.
cmake_minimum_required(VERSION 3.21)

string(REPLACE "," ";" allowed "${ALLOWED}")
set(layer_root "${ROOT}/Project/${FOLDER}")
file(GLOB_RECURSE files "${layer_root}/*.h" "${layer_root}/*.cpp")
set(wrong "")
foreach(file IN LISTS files)
  file(RELATIVE_PATH shown "${ROOT}" "${file}")
  get_filename_component(here "${file}" DIRECTORY)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS includes)
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]*)[\">]")
      continue()
    endif()
    set(quote "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    if(quote STREQUAL "<")
      set(written "<${name}>")
    else()
      set(written "\"${name}\"")
    endif()
    if(name MATCHES "^Project/")
      # Resolved first: "Project/gui/../method/x.h" is a header of the actions, not of the builder.
      cmake_path(SET target NORMALIZE "${name}")
      string(REGEX REPLACE "^Project/" "" target "${target}")
      set(permitted FALSE)
      foreach(folder IN LISTS allowed)
        string(FIND "${target}" "${folder}/" at)
        if(at EQUAL 0)
          set(permitted TRUE)
        endif()
      endforeach()
      if(NOT permitted)
        string(APPEND wrong "  ${shown} includes Project/${target}\n")
      endif()
      continue()
    endif()
    # A quoted name is looked for beside the including file first: one that names a folder, or a file
    # found there, is a relative include, and must not leave the layer.
    if(quote STREQUAL "\"" AND (name MATCHES "[/\\\\]" OR EXISTS "${here}/${name}"))
      cmake_path(SET reached NORMALIZE "${here}/${name}")
      cmake_path(IS_PREFIX layer_root "${reached}" NORMALIZE inside)
      if(NOT inside)
        string(APPEND wrong "  ${shown} includes ${written}, a relative path out of Project/${FOLDER}\n")
      endif()
      continue()
    endif()
    if(NOT WINDOWS AND NOT name MATCHES "^[a-z_]+$")
      string(APPEND wrong "  ${shown} includes ${written}\n")
    endif()
  endforeach()
endforeach()

if(wrong)
  string(REPLACE ";" ", " shown_allowed "${allowed}")
  if(WINDOWS)
    set(windows_rule "")
  else()
    set(windows_rule ", and of the rest only the C++ standard library's headers (no Windows header)")
  endif()
  message(FATAL_ERROR "Includes against the direction of the layers: Project/${FOLDER} may include "
                      "only Project/{${shown_allowed}}${windows_rule}, and by a relative path only "
                      "its own files.\n${wrong}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
