# The Debian package python3-objtable: the component `python` (the package
# objtable under /usr/lib/python3/dist-packages, installed by python/), its
# documentation files, and what it depends on. Included from packaging.cmake
# when the project is configured with -DOBJTABLE_PYTHON=ON.
#
# Depends: Debian's python3 of the version the module was compiled for
# (its file name carries the cpython-3XX ABI tag, so no other minor version
# loads it), and from dpkg-shlibdeps libc6, libstdc++6 and libgcc-s1. pandas,
# dask and matplotlib are imported only by the functions that use them: Suggests.
set(python_docs ${PROJECT_BINARY_DIR}/package-docs/python3-objtable)
add_custom_command(OUTPUT ${python_docs}/changelog.gz
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${python_docs}
                   COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/python/debian/changelog > ${python_docs}/changelog.gz
                   DEPENDS ${PROJECT_SOURCE_DIR}/python/debian/changelog VERBATIM)
add_custom_target(python_package_docs ALL DEPENDS ${python_docs}/changelog.gz)
install(FILES ${python_docs}/changelog.gz ${PROJECT_SOURCE_DIR}/doc/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/python3-objtable COMPONENT python)

set(python_minor ${OBJTABLE_PYTHON_VERSION_MAJOR}.${OBJTABLE_PYTHON_VERSION_MINOR})
math(EXPR python_next_minor "${OBJTABLE_PYTHON_VERSION_MINOR} + 1")
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-objtable)
set(CPACK_DEBIAN_PYTHON_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3 (>= ${python_minor}~), python3 (<< ${OBJTABLE_PYTHON_VERSION_MAJOR}.${python_next_minor})")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-pandas, python3-dask, python3-distributed, python3-tqdm, python3-matplotlib")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION
    "Python 3 module reading the objects of container files\nThe objtable module reads container files (a 52-byte header and a zlib\nstream holding an XML document) through the objtable C++ library and gives\ntheir objects exactly as the objtable tool lists them: objtable.read,\nobjtable.loads and objtable.read_many (many files on a pool of threads),\nwith pandas DataFrames on request. It also holds the command\npython3 -m objtable (CSV or JSON lines, several files, errors on\nstandard error, or one self-contained HTML page of the files' maps and\ntables), objtable.plot (a map drawn with matplotlib) and objtable.dask,\nwhich reads collections of files on a Dask cluster.")
# The modules byte-compiled on install and their compiled files removed
# before removal, with Debian's own py3compile and py3clean.
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/python/debian/postinst
                                              ${PROJECT_SOURCE_DIR}/python/debian/prerm)
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_STRICT_PERMISSION ON)
