# Installs the build into a scratch folder and validates the installed tree.
file(REMOVE_RECURSE ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${STAGE}/usr
  RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
set(expected bin/harrowtally share/applications/harrowtally.desktop
  share/metainfo/org.harrowtally.harrowtally.metainfo.xml share/icons/hicolor/scalable/apps/harrowtally.svg)
if(PNG_ICONS)
  list(APPEND expected share/icons/hicolor/48x48/apps/harrowtally.png
    share/icons/hicolor/256x256/apps/harrowtally.png)
endif()
foreach(file IN LISTS expected)
  if(NOT EXISTS ${STAGE}/usr/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# The entry's icon must name the one installed in the theme.
file(STRINGS ${STAGE}/usr/share/applications/harrowtally.desktop icon_line REGEX "^Icon=")
string(REGEX REPLACE "^Icon=" "" icon "${icon_line}")
if(NOT EXISTS ${STAGE}/usr/share/icons/hicolor/scalable/apps/${icon}.svg)
  message(FATAL_ERROR "the desktop entry's icon '${icon}' is not in the hicolor theme")
endif()
execute_process(COMMAND appstreamcli validate-tree --no-net --pedantic ${STAGE} RESULT_VARIABLE valid)
if(NOT valid EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate-tree found problems")
endif()
