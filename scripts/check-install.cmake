# Installs the build in BUILD_DIR into a scratch PREFIX, then checks that the program,
# its desktop entry, icon and metainfo landed where desktops look, and that the entry
# and the metainfo pass their validators.
#   cmake -DBUILD_DIR=<build> -DPREFIX=<scratch> -P check-install.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
set(id app.folby.Folby)
set(expected
  bin/folby
  lib/folby/libfolby-av.so
  share/applications/${id}.desktop
  share/icons/hicolor/scalable/apps/${id}.svg
  share/metainfo/${id}.metainfo.xml)
foreach(file ${expected})
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
set(entry "${PREFIX}/share/applications/${id}.desktop")
execute_process(COMMAND desktop-file-validate "${entry}" RESULT_VARIABLE rc
  OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR out MATCHES "error:")
  message(FATAL_ERROR "desktop-file-validate: ${out}")
endif()
execute_process(COMMAND appstreamcli validate --no-net "${PREFIX}/share/metainfo/${id}.metainfo.xml"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate: ${out}")
endif()
# The entry starts the installed program by name and shows the installed icon.
file(STRINGS "${entry}" exec REGEX "^Exec=")
file(STRINGS "${entry}" icon REGEX "^Icon=")
if(NOT exec STREQUAL "Exec=folby" OR NOT icon STREQUAL "Icon=${id}")
  message(FATAL_ERROR "the entry names ${exec} and ${icon}")
endif()
# The desktop ties Folby's windows to this entry: Folby's window class ("Folby", its
# application name) is the entry's StartupWMClass.
file(STRINGS "${entry}" wmclass REGEX "^StartupWMClass=")
if(NOT wmclass STREQUAL "StartupWMClass=Folby")
  message(FATAL_ERROR "the entry's window class is \"${wmclass}\", not StartupWMClass=Folby")
endif()
file(READ "${PREFIX}/share/icons/hicolor/scalable/apps/${id}.svg" svg)
if(NOT svg MATCHES "^<svg ")
  message(FATAL_ERROR "the icon is not an SVG image")
endif()
message(STATUS "installed and valid: ${expected}")
