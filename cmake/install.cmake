# Installs harrowtally as a desktop program (the binary, its desktop entry,
# its icon in the hicolor theme and its AppStream metainfo), validates the
# entry and the metainfo as tests, and packs the install into a .deb.

include(GNUInstallDirs)

set(ht_app_id org.harrowtally.harrowtally)
set(ht_desktop ${CMAKE_SOURCE_DIR}/assets/harrowtally.desktop)
set(ht_metainfo ${CMAKE_SOURCE_DIR}/assets/${ht_app_id}.metainfo.xml)
set(ht_icon_svg ${CMAKE_SOURCE_DIR}/assets/icons/harrowtally.svg)

install(TARGETS harrowtally RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS harrowtally-app RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/harrowtally)
install(FILES ${ht_desktop} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ht_metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${ht_icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The PNG sizes are rendered from the SVG at build time.
if(HT_BUILD_UI)
  set(ht_icon_sizes 16 22 24 32 48 64 128 256 512)
  set(ht_icon_dir ${CMAKE_BINARY_DIR}/icons/hicolor)
  add_executable(ht_render_icon tools/render_icon.cpp)
  target_link_libraries(ht_render_icon PRIVATE Qt6::Gui Qt6::Svg)
  target_compile_definitions(ht_render_icon PRIVATE QT_NO_CAST_FROM_ASCII)
  set(ht_icon_pngs)
  foreach(size IN LISTS ht_icon_sizes)
    list(APPEND ht_icon_pngs ${ht_icon_dir}/${size}x${size}/apps/harrowtally.png)
  endforeach()
  add_custom_command(OUTPUT ${ht_icon_pngs}
    COMMAND ht_render_icon ${ht_icon_svg} ${ht_icon_dir} ${ht_icon_sizes}
    DEPENDS ht_render_icon ${ht_icon_svg}
    COMMENT "Rendering the icon to PNG")
  add_custom_target(ht_icons ALL DEPENDS ${ht_icon_pngs})
  install(DIRECTORY ${ht_icon_dir}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
endif()

if(HT_BUILD_TESTS)
  # CI runs only CTest, so the checks of the desktop files are tests too.
  # No network at validation: nothing in the metainfo is fetched.
  add_test(NAME desktop_entry_valid COMMAND desktop-file-validate ${ht_desktop})
  add_test(NAME metainfo_valid COMMAND appstreamcli validate --no-net --pedantic ${ht_metainfo})
  # The installed tree as a whole: the metainfo's launchable names the
  # installed desktop entry, whose icon is in the theme.
  add_test(NAME install_tree_valid COMMAND ${CMAKE_COMMAND}
    -DBUILD_DIR=${CMAKE_BINARY_DIR} -DSTAGE=${CMAKE_BINARY_DIR}/install-check -DPNG_ICONS=${HT_BUILD_UI}
    -P ${CMAKE_SOURCE_DIR}/cmake/check_install.cmake)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME harrowtally)
set(CPACK_PACKAGE_VENDOR harrowtally)
set(CPACK_PACKAGE_CONTACT "harrowtally developers <maintainers@harrowtally.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Area, task and time management for a small agriculture business")
set(CPACK_PACKAGE_DESCRIPTION
  "A roster of workers, a tree of areas and tasks, a planning board for every working day, the close-out of each worker's day and live reports of hours, kept in a local append-only log.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The platform plugins are only recommended by the toolkit's libraries, and
# without them the window cannot open.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme")
include(CPack)
