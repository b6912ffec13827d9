# Installs the build into a scratch folder and validates the installed tree.
file(REMOVE_RECURSE ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${STAGE}/usr
  RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
set(expected bin/harrowtally libexec/harrowtally/harrowtally-app share/applications/harrowtally.desktop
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
# The installed launcher finds the installed program: over a data folder it
# cannot make, the program itself says so and exits with 1 (a build with
# the interface, which PNG_ICONS marks).
file(WRITE ${STAGE}/not-a-folder "")
execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen XDG_DATA_HOME=${STAGE}/not-a-folder
  XDG_RUNTIME_DIR=${STAGE} HOME=${STAGE}/not-a-folder ${STAGE}/usr/bin/harrowtally
  RESULT_VARIABLE launched ERROR_VARIABLE said TIMEOUT 60)
if(PNG_ICONS AND NOT (launched EQUAL 1 AND said MATCHES "cannot create the data directory"))
  message(FATAL_ERROR "the installed launcher did not start the program (${launched}): ${said}")
endif()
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
