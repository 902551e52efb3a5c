# Each core module's headers are reached as "<module>/<header>.h" through an
# include root of its own (a folder holding one link, to src/<module>), which
# only the module and the targets that link it see. A module therefore
# cannot include the headers of a module above it: the direction holds by
# the build, not by care.
set(OBJTABLE_PUBLIC_INCLUDES ${PROJECT_SOURCE_DIR}/include ${PROJECT_BINARY_DIR}/include)

function(objtable_module_root module out)
  set(root ${PROJECT_BINARY_DIR}/include-roots/${module})
  if(NOT EXISTS ${root}/${module})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${module} ${root}/${module} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# A module's target: its own root and the public headers, for itself and
# every target that links it.
function(objtable_module target module)
  objtable_module_root(${module} root)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root} ${OBJTABLE_PUBLIC_INCLUDES})
  else()
    target_include_directories(${target} PUBLIC ${root} ${OBJTABLE_PUBLIC_INCLUDES})
  endif()
endfunction()

# The include folders a target compiles with: its own and those its linked
# targets hand on, transitively.
function(objtable_include_dirs target out)
  get_target_property(dirs ${target} INCLUDE_DIRECTORIES)
  if(NOT dirs)
    set(dirs "")
  endif()
  get_target_property(pending ${target} LINK_LIBRARIES)
  set(seen "")
  while(pending)
    list(POP_FRONT pending library)
    if(NOT TARGET ${library} OR library IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${library})
    get_target_property(more ${library} INTERFACE_INCLUDE_DIRECTORIES)
    if(more)
      list(APPEND dirs ${more})
    endif()
    get_target_property(next ${library} INTERFACE_LINK_LIBRARIES)
    if(next)
      list(APPEND pending ${next})
    endif()
  endwhile()
  list(FILTER dirs EXCLUDE REGEX "^\\$<")
  list(REMOVE_DUPLICATES dirs)
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()

# Proves the rule: a source that includes a header of a module above its own
# must not compile, and one that includes its own module's header must.
function(objtable_check_direction target own_header upward_header)
  objtable_include_dirs(${target} dirs)
  set(probe ${PROJECT_BINARY_DIR}/include-direction/${target})
  file(WRITE ${probe}/own.cpp "#include \"${own_header}\"\nint main() { return 0; }\n")
  file(WRITE ${probe}/upward.cpp "#include \"${upward_header}\"\nint main() { return 0; }\n")
  try_compile(own_compiles ${probe}/own-build SOURCES ${probe}/own.cpp CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${dirs}"
              CXX_STANDARD 20 OUTPUT_VARIABLE own_output)
  try_compile(upward_compiles ${probe}/upward-build SOURCES ${probe}/upward.cpp
              CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${dirs}" CXX_STANDARD 20 OUTPUT_VARIABLE upward_output)
  if(NOT own_compiles)
    message(FATAL_ERROR "${target} cannot include its own ${own_header}:\n${own_output}")
  endif()
  if(upward_compiles)
    message(FATAL_ERROR "${target} can include ${upward_header}, from a module above it")
  endif()
  if(NOT upward_output MATCHES "No such file or directory|file not found")
    message(FATAL_ERROR "${target} including ${upward_header} failed for another reason:\n${upward_output}")
  endif()
endfunction()
