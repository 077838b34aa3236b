# The layer check: fails when a file includes a header of a layer above its
# own. Layers, lowest first; each may use itself and those before it:
#   common, platform, core, jobengine, delivery, console, lpdserver, faxgateway, viewer, apps
# A platform piece (platform/<piece>) uses common and itself only. The backup
# component (console/backup) uses common and itself only; the LPD server
# (lpdserver) uses common, platform, console/backup and itself, nothing of
# core, jobengine, delivery or the rest of the console. The fax gateway
# (faxgateway) uses delivery and below, nothing of the console or the LPD
# server. The client viewer (viewer) uses delivery and below, nothing of the
# console, the LPD server or the fax gateway. Test
# folders (tests/<layer>) keep the rules of their layer. Above platform/,
# nothing includes libcups: the layers ask platform/print.
# The programs beside the main program (side layers: the SIP user agent of
# the voice program) use common, platform and themselves; nothing but apps
# uses them.
# Qt lives in gui folders only: gui/ (what every window shares; it uses
# common, platform and core) and <layer>/gui/ (a program's windows, in the
# rules of their layer). Only files in a gui folder include gui/ headers or
# Qt's <Q…> headers.
#   cmake -DSOURCE_DIR=<source tree> -P layer_check.cmake
set(layers common platform core jobengine delivery console lpdserver faxgateway viewer apps)
set(side_layers voice gui)
set(problems "")

foreach(layer common platform core jobengine delivery console lpdserver faxgateway viewer ${side_layers})
  list(FIND side_layers ${layer} side)
  if(side EQUAL -1)
    list(FIND layers ${layer} own)
    list(SUBLIST layers 0 ${own} below)
  elseif(layer STREQUAL "gui")
    set(own 2)
    set(below common platform core)
  else()
    set(own 1)
    set(below common platform)
  endif()
  list(APPEND below ${layer})
  string(REPLACE ";" ", " allowed "${below}")
  foreach(root ${SOURCE_DIR}/${layer} ${SOURCE_DIR}/tests/${layer})
    file(GLOB_RECURSE files ${root}/*.h ${root}/*.cpp ${root}/*.def)
    foreach(file ${files})
      file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
      # The piece a platform source belongs to.
      set(piece "")
      if(name MATCHES "^platform/([^/]+)/")
        set(piece ${CMAKE_MATCH_1})
      endif()
      set(backup FALSE)
      if(name MATCHES "^(tests/)?console/backup/")
        set(backup TRUE)
      endif()
      set(in_gui FALSE)
      if(name MATCHES "(^|/)gui/")
        set(in_gui TRUE)
      endif()
      if(NOT in_gui)
        file(STRINGS ${file} qt REGEX "^[ \t]*#[ \t]*include[ \t]*<Q")
        if(qt)
          list(APPEND problems "${name}: includes Qt outside a gui folder")
        endif()
      endif()
      if((own GREATER 1 OR NOT side EQUAL -1) AND NOT name MATCHES "^tests/")
        file(STRINGS ${file} cups REGEX "^[ \t]*#[ \t]*include[ \t]*<cups/")
        if(cups)
          list(APPEND problems "${name}: includes libcups but ${layer} prints through platform/print")
        endif()
      endif()
      file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      foreach(line ${lines})
        if(NOT line MATCHES "\"(([a-z_]+)/[^\"]*)\"")
          continue()
        endif()
        set(header ${CMAKE_MATCH_1})
        set(top ${CMAKE_MATCH_2})
        list(FIND layers ${top} rank)
        list(FIND side_layers ${top} top_side)
        if(top STREQUAL "gui" AND in_gui)
          continue()
        endif()
        if(NOT top_side EQUAL -1)
          if(NOT top STREQUAL layer)
            list(APPEND problems "${name}: includes ${header} but ${layer} may use only ${allowed}")
          endif()
          continue()
        endif()
        if(rank EQUAL -1)
          continue()
        endif()
        if(backup AND NOT top STREQUAL "common" AND NOT header MATCHES "^console/backup/")
          list(APPEND problems "${name}: includes ${header} but console/backup may use only common and itself")
        elseif(layer STREQUAL "lpdserver" AND (top MATCHES "^(core|jobengine|delivery)$" OR
                                               (top STREQUAL "console" AND NOT header MATCHES "^console/backup/")))
          list(APPEND problems "${name}: includes ${header} but lpdserver may use only common, platform, console/backup and itself")
        elseif(layer STREQUAL "faxgateway" AND top MATCHES "^(console|lpdserver)$")
          list(APPEND problems "${name}: includes ${header} but faxgateway may use only common, platform, core, jobengine, delivery and itself")
        elseif(layer STREQUAL "viewer" AND top MATCHES "^(console|lpdserver|faxgateway)$")
          list(APPEND problems "${name}: includes ${header} but viewer may use only common, platform, core, jobengine, delivery and itself")
        elseif(rank GREATER own OR (NOT side EQUAL -1 AND rank GREATER own))
          list(APPEND problems "${name}: includes ${header} but ${layer} may use only ${allowed}")
        elseif(piece AND top STREQUAL "platform" AND NOT header MATCHES "^platform/${piece}/")
          list(APPEND problems "${name}: includes ${header} but platform/${piece} may use only common and itself")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(LENGTH problems count)
  string(REPLACE ";" "\n  " text "${problems}")
  message(FATAL_ERROR "${count} include(s) break the layers:\n  ${text}")
endif()
message(STATUS "every include stays within its layer or below")
