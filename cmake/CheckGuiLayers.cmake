# Fails when a file of the front end includes from a folder at its own level or above: the
# folders of gui/ form layers (app, then convert/settings/about, then list, then common), so
# no include loop can form between them. Run as a test: cmake -DGUI_DIR=... -P this file.
set(rank_app 3)
set(rank_convert 2)
set(rank_settings 2)
set(rank_about 2)
set(rank_list 1)
set(rank_common 0)

file(GLOB_RECURSE sources RELATIVE ${GUI_DIR} ${GUI_DIR}/*.h ${GUI_DIR}/*.cpp)
set(broken "")
foreach(source ${sources})
  string(REGEX MATCH "^[^/]+" from ${source})
  if(NOT DEFINED rank_${from})
    list(APPEND broken "${source}: folder ${from} has no layer")
    continue()
  endif()
  file(STRINGS ${GUI_DIR}/${source} includes REGEX "^#include \"[a-z]+/")
  foreach(line ${includes})
    string(REGEX REPLACE "^#include \"([a-z]+)/.*" "\\1" to "${line}")
    # The engine and the rules are below every layer; the command is reached only by the
    # program's entry, which picks it or the window.
    if(to STREQUAL from OR to STREQUAL "core" OR to STREQUAL "run"
       OR (to STREQUAL "cli" AND source STREQUAL "app/main.cpp"))
      continue()
    endif()
    if(NOT DEFINED rank_${to} OR NOT rank_${to} LESS rank_${from})
      list(APPEND broken "${source} includes ${to}/")
    endif()
  endforeach()
endforeach()
if(broken)
  list(JOIN broken "\n" text)
  message(FATAL_ERROR "Includes against the layers of gui/:\n${text}")
endif()
