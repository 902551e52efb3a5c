# Installation and packages, one component each:
# - tool: bin/objtable and its man page -> objtable_<version>_amd64.deb
# - dev: the library's header, archive, CMake and pkg-config files
#   (installed by src/library) -> libobjtable-dev_<version>_amd64.deb
# - python: the Python module, when it is built -> python3-objtable
# Each Debian package carries the copyright file and the changelog. For
# Windows one zip holds objtable.exe, the README, the licence, the examples
# and the library (include/, lib/).
set(CPACK_PACKAGE_NAME objtable)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "objtable developers")
set(CPACK_PACKAGE_CONTACT "objtable developers <objtable@example.org>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

if(WIN32)
  install(TARGETS objtable RUNTIME DESTINATION . COMPONENT tool)
  install(FILES README.md LICENSE DESTINATION . COMPONENT tool)
  install(FILES examples/sample.qzf examples/sample.xml examples/sample.csv DESTINATION examples COMPONENT tool)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "list the objects of a container file as a comma-separated table")
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME objtable-${PROJECT_VERSION}-windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)  # one zip with everything
else()
  install(TARGETS objtable RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
  # Debian wants the man page and the changelog compressed, without a
  # timestamp, and a copyright file beside them, in every package.
  set(docs ${PROJECT_BINARY_DIR}/package-docs)
  add_custom_command(OUTPUT ${docs}/objtable.1.gz ${docs}/changelog.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${docs}
                     COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/doc/objtable.1 > ${docs}/objtable.1.gz
                     COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/doc/changelog > ${docs}/changelog.gz
                     DEPENDS doc/objtable.1 doc/changelog VERBATIM)
  add_custom_target(package_docs ALL DEPENDS ${docs}/objtable.1.gz ${docs}/changelog.gz)
  install(FILES ${docs}/objtable.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
  install(FILES ${docs}/changelog.gz doc/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/objtable COMPONENT tool)
  install(FILES ${docs}/changelog.gz doc/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libobjtable-dev
          COMPONENT dev)

  # Each component's description: its first line is the package's synopsis
  # (no package-wide summary, which CPack would put before every one).
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL tool dev)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                  WORLD_READ WORLD_EXECUTE)
  set(CPACK_SET_DESTDIR OFF)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

  set(CPACK_DEBIAN_TOOL_PACKAGE_NAME objtable)
  set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_TOOL_PACKAGE_SHLIBDEPS ON)
  set(CPACK_COMPONENT_TOOL_DESCRIPTION
      "list the objects of a container file as a comma-separated table\nobjtable reads one container file (a 52-byte header and a zlib stream\nholding an XML document), checks it and writes one row per object of the\ndocument: type, position, orientation, player and name.")

  set(CPACK_DEBIAN_DEV_PACKAGE_NAME libobjtable-dev)
  set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "zlib1g-dev")
  set(CPACK_COMPONENT_DEV_DESCRIPTION
      "C++ library reading the objects of container files\nThe objtable library reads a container file (a 52-byte header and a zlib\nstream holding an XML document), or its bytes in memory, into a table of\nobjects with their type, position, orientation, player and name, and says\nwhy when a file cannot be read. Static library, header, CMake package and\npkg-config file.")

  if(OBJTABLE_PYTHON)
    list(APPEND CPACK_COMPONENTS_ALL python)
    include(${CMAKE_CURRENT_LIST_DIR}/packaging-python.cmake)
  endif()
endif()
include(CPack)
