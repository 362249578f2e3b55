# The include check, case by case: each case is one file in a layer of a scratch tree of its own, and
# the check must refuse it naming the include, or let it be. Run with cmake -P: ROOT is the source
# tree, WORK a scratch folder.
cmake_minimum_required(VERSION 3.21)

# Each case, its fields separated by "~": a name, the layer's folder, whether it may include the
# Windows headers, the lines of the file (separated by "|"), and what the check must say: the refused include as it is shown, or "ok".
# The layers below each folder are those of the program.
set(below_gui "gui,toolkit,platform,logic")
set(below_module "src/module,method,src/globals,gui,toolkit,platform,logic")
set(cases
  "relative_include_into_a_layer_above~gui~OFF~#include \"../method/hotkey.h\"~includes \"../method/hotkey.h\", a relative path out of Project/gui"
  "relative_include_into_a_layer_below~src/module~OFF~#include \"../globals/store.h\"~includes \"../globals/store.h\", a relative path out of Project/src/module"
  "relative_include_from_a_windows_layer~platform~ON~#include \"../toolkit/toolkit.h\"~includes \"../toolkit/toolkit.h\", a relative path out of Project/platform"
  "relative_include_of_its_own_folder~gui~OFF~#include \"./sibling.h\"|#include \"sibling.h\"~ok"
  "a_project_path_through_dot_dot~gui~OFF~#include \"Project/gui/../method/hotkey.h\"~includes Project/method/hotkey.h"
  "winuser_above_the_toolkit~gui~OFF~#include <winuser.h>~includes <winuser.h>"
  "commctrl_above_the_toolkit~method~OFF~#include <string>|#include <commctrl.h>~includes <commctrl.h>"
  "a_windows_header_in_a_folder~src/module~OFF~#include <wrl/client.h>~includes <wrl/client.h>"
  "a_windows_header_quoted~src/globals~OFF~#include \"windows.h\"~includes \"windows.h\""
  "a_windows_header_in_capitals~gui~OFF~#  include <WINDOWS.H>~includes <WINDOWS.H>"
  "a_windows_header_in_the_logic~logic~OFF~#include <shellapi.h>~includes <shellapi.h>"
  "the_standard_library_above_the_toolkit~gui~OFF~#include <string>|#include <cstdint>|#include <string_view>|#include \"Project/platform/handle_types.h\"~ok"
  "windows_headers_in_the_platform~platform~ON~#include <windows.h>|#include <commctrl.h>|#include <wrl/client.h>~ok"
)

set(failures "")
foreach(case IN LISTS cases)
  string(REGEX MATCH "^([^~]*)~([^~]*)~([^~]*)~([^~]*)~(.*)$" matched "${case}")
  set(name "${CMAKE_MATCH_1}")
  set(folder "${CMAKE_MATCH_2}")
  set(windows "${CMAKE_MATCH_3}")
  string(REPLACE "|" "\n" lines "${CMAKE_MATCH_4}")
  set(expected "${CMAKE_MATCH_5}")
  if(folder STREQUAL "gui")
    set(allowed "${below_gui}")
  elseif(folder MATCHES "^src/")
    set(allowed "${below_module}")
  elseif(folder STREQUAL "platform")
    set(allowed "platform,logic")
  else()
    set(allowed "${folder}")
  endif()
  set(tree "${WORK}/${name}")
  file(REMOVE_RECURSE "${tree}")
  file(WRITE "${tree}/Project/${folder}/case.h" "#pragma once\n${lines}\n")
  file(WRITE "${tree}/Project/${folder}/sibling.h" "#pragma once\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${tree} -DFOLDER=${folder} -DALLOWED=${allowed}
                          -DWINDOWS=${windows} -P ${ROOT}/cmake/check_layers.cmake
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected STREQUAL "ok")
    if(NOT status EQUAL 0)
      string(APPEND failures "${name}: refused, but may be included:\n${out}\n")
    endif()
  else()
    string(FIND "${out}" "Project/${folder}/case.h ${expected}" at)
    if(status EQUAL 0)
      string(APPEND failures "${name}: let be, but must be refused (${expected})\n")
    elseif(at EQUAL -1)
      string(APPEND failures "${name}: refused without naming \"case.h ${expected}\":\n${out}\n")
    endif()
    # The sibling beside it includes nothing, and is never named.
    string(FIND "${out}" "sibling.h" sibling)
    if(NOT sibling EQUAL -1)
      string(APPEND failures "${name}: names a file that includes nothing:\n${out}\n")
    endif()
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "The include check judged wrongly:\n${failures}")
endif()
