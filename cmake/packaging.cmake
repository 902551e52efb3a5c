# Installation and packages. On Linux: bin/objtable, the man page and the
# Debian documentation files, packed by `cpack` into objtable_<version>_amd64.deb
# (dependencies from dpkg-shlibdeps). For Windows: objtable.exe, the README
# and the example files, packed into a zip.
set(CPACK_PACKAGE_NAME objtable)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "objtable developers")
set(CPACK_PACKAGE_CONTACT "objtable developers <objtable@example.org>")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

if(WIN32)
  install(TARGETS objtable RUNTIME DESTINATION .)
  install(FILES README.md DESTINATION .)
  install(FILES examples/sample.qzf examples/sample.xml examples/sample.csv DESTINATION examples)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME objtable-${PROJECT_VERSION}-windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  install(TARGETS objtable RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
  # Debian wants the man page and the changelog compressed, without a
  # timestamp, and a copyright file beside them.
  set(docs ${PROJECT_BINARY_DIR}/package-docs)
  add_custom_command(OUTPUT ${docs}/objtable.1.gz ${docs}/changelog.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${docs}
                     COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/doc/objtable.1 > ${docs}/objtable.1.gz
                     COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/doc/changelog > ${docs}/changelog.gz
                     DEPENDS doc/objtable.1 doc/changelog VERBATIM)
  add_custom_target(package_docs ALL DEPENDS ${docs}/objtable.1.gz ${docs}/changelog.gz)
  install(FILES ${docs}/objtable.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
  install(FILES ${docs}/changelog.gz doc/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/objtable COMPONENT tool)

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # One package per component: tool (objtable), python (python3-objtable).
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL tool)
  set(CPACK_DEBIAN_TOOL_PACKAGE_NAME objtable)
  set(CPACK_DEBIAN_TOOL_FILE_NAME DEB-DEFAULT)
  if(OBJTABLE_PYTHON)
    list(APPEND CPACK_COMPONENTS_ALL python)
    include(${CMAKE_CURRENT_LIST_DIR}/packaging-python.cmake)
  endif()
  # Each component's description carries its own summary line.
  set(CPACK_DEBIAN_TOOL_DESCRIPTION
      "list the objects of a container file as a comma-separated table\nobjtable reads one container file (a 52-byte header and a zlib stream\nholding an XML document), checks it and writes one row per object of the\ndocument: type, position, orientation, player and name.")
  set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                  WORLD_READ WORLD_EXECUTE)
  set(CPACK_SET_DESTDIR OFF)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
include(CPack)
