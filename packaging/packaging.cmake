# Install rules and the two Debian packages (cpack -G DEB, one package per
# component): quillet (the desktop app) and quillet-server (the service and
# its systemd unit). scripts/package.sh builds and checks them.
include(GNUInstallDirs)
set(QLET_PKG_DIR ${CMAKE_CURRENT_LIST_DIR})
set(QLET_PKG_OUT ${CMAKE_BINARY_DIR}/packaging)
set(QLET_VERSION ${PROJECT_VERSION})
string(TIMESTAMP QLET_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP QLET_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

# Text files with the version filled in, compressed the way Debian wants its
# documentation (gzip -9n: no name, no time stamp, reproducible).
find_program(QLET_GZIP gzip REQUIRED)
function(qlet_gzipped source out)
  configure_file(${source} ${out} @ONLY)
  add_custom_command(OUTPUT ${out}.gz
    COMMAND ${QLET_GZIP} -9nkf ${out}
    DEPENDS ${out} VERBATIM)
endfunction()
qlet_gzipped(${QLET_PKG_DIR}/changelog ${QLET_PKG_OUT}/changelog)
qlet_gzipped(${QLET_PKG_DIR}/quillet.1 ${QLET_PKG_OUT}/quillet.1)
qlet_gzipped(${QLET_PKG_DIR}/quillet-server.1 ${QLET_PKG_OUT}/quillet-server.1)
add_custom_target(quillet_packaging_docs ALL DEPENDS
  ${QLET_PKG_OUT}/changelog.gz ${QLET_PKG_OUT}/quillet.1.gz ${QLET_PKG_OUT}/quillet-server.1.gz)
configure_file(${QLET_PKG_DIR}/com.quillet.app.metainfo.xml ${QLET_PKG_OUT}/com.quillet.app.metainfo.xml @ONLY)

# The desktop entry runs the installed program by name.
file(READ ${PROJECT_SOURCE_DIR}/assets/com.quillet.app.desktop QLET_DESKTOP_ENTRY)
string(REPLACE "Exec=@EXEC@" "Exec=quillet" QLET_DESKTOP_ENTRY "${QLET_DESKTOP_ENTRY}")
file(WRITE ${QLET_PKG_OUT}/com.quillet.app.desktop "${QLET_DESKTOP_ENTRY}")

# The icon in the theme's usual sizes, scaled from the 256 px drawing.
find_program(QLET_CONVERT convert)
set(QLET_ICON_SIZES 16 24 32 48 64 128 256)
set(QLET_ICONS)
foreach(size ${QLET_ICON_SIZES})
  set(icon ${QLET_PKG_OUT}/icons/${size}x${size}/com.quillet.app.png)
  if(size EQUAL 256)
    add_custom_command(OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/assets/com.quillet.app.png ${icon}
      DEPENDS ${PROJECT_SOURCE_DIR}/assets/com.quillet.app.png VERBATIM)
  elseif(QLET_CONVERT)
    add_custom_command(OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${QLET_PKG_OUT}/icons/${size}x${size}
      COMMAND ${QLET_CONVERT} ${PROJECT_SOURCE_DIR}/assets/com.quillet.app.png -strip -resize ${size}x${size} ${icon}
      DEPENDS ${PROJECT_SOURCE_DIR}/assets/com.quillet.app.png VERBATIM)
  else()
    continue()
  endif()
  list(APPEND QLET_ICONS ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT app)
endforeach()
add_custom_target(quillet_packaging_icons ALL DEPENDS ${QLET_ICONS})

set(QLET_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc)
set(QLET_MAN_DIR ${CMAKE_INSTALL_MANDIR}/man1)

# quillet: the desktop app.
if(TARGET quillet)
  install(TARGETS quillet RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT app)
  install(FILES ${QLET_PKG_OUT}/com.quillet.app.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT app)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/com.quillet.app.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT app)
  install(FILES ${QLET_PKG_OUT}/com.quillet.app.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT app)
  # Started at login for every user; a user turns it off with an entry of the
  # same name in their own autostart folder (the settings row writes it).
  install(FILES ${QLET_PKG_DIR}/com.quillet.app.autostart.desktop DESTINATION /etc/xdg/autostart
    RENAME com.quillet.app.desktop COMPONENT app)
  install(FILES ${QLET_PKG_OUT}/quillet.1.gz DESTINATION ${QLET_MAN_DIR} COMPONENT app)
  install(FILES ${QLET_PKG_DIR}/copyright ${QLET_PKG_OUT}/changelog.gz DESTINATION ${QLET_DOC_DIR}/quillet COMPONENT app)
endif()

# quillet-server: the service, its unit and its options file.
install(TARGETS quillet-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
install(FILES ${QLET_PKG_DIR}/quillet-server.service DESTINATION lib/systemd/system COMPONENT server)
install(FILES ${QLET_PKG_DIR}/quillet-server.default DESTINATION /etc/default RENAME quillet-server COMPONENT server)
install(FILES ${QLET_PKG_OUT}/quillet-server.1.gz DESTINATION ${QLET_MAN_DIR} COMPONENT server)
install(FILES ${QLET_PKG_DIR}/copyright ${QLET_PKG_OUT}/changelog.gz DESTINATION ${QLET_DOC_DIR}/quillet-server COMPONENT server)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quillet developers <maintainers@users.noreply.c-seed-60968aac.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL server)
if(TARGET quillet)
  list(PREPEND CPACK_COMPONENTS_ALL app)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_APP_PACKAGE_NAME quillet)
set(CPACK_DEBIAN_APP_PACKAGE_SECTION x11)
# The interface text needs a Chinese face, and the display face's weights come
# from the installed serif CJK face; the emoji face draws its glyph icons.
# The semibold (-extra, 214 MB installed) is only recommended: without it the
# page loads the weight's embedded subsets, which look the same.
set(CPACK_DEBIAN_APP_PACKAGE_DEPENDS "fonts-noto-cjk, fonts-noto-color-emoji")
set(CPACK_DEBIAN_APP_PACKAGE_RECOMMENDS "fonts-noto-cjk-extra, quillet-server")
set(CPACK_DEBIAN_APP_PACKAGE_CONTROL_EXTRA ${QLET_PKG_DIR}/debian-app/conffiles)
set(CPACK_COMPONENT_APP_DESCRIPTION "catch a thought the moment it occurs
A system-wide shortcut brings up a small capture card over any application.
Type or paste (formatting and images survive), send, and the card hides and
hands the focus back. Every capture goes into a durable outbox first and is
never lost; the main window shows, searches and corrects the collection that
the service organises.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME quillet-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_COMPONENT_SERVER_DESCRIPTION "Quillet reference service
Accounts, captures, delta sync, media and export over HTTP, with the data in
one SQLite database. It organises the captured fragments itself (topics,
tags, summaries, entities, memos, weekly digest) and runs as a hardened
systemd service on the loopback interface by default.")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  ${QLET_PKG_DIR}/debian-server/conffiles ${QLET_PKG_DIR}/debian-server/postinst
  ${QLET_PKG_DIR}/debian-server/prerm ${QLET_PKG_DIR}/debian-server/postrm)

include(CPack)
