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
# every target that links it. A module whose objects go into the public
# library (an object library) also gets `<target>_headers`: its headers and
# those of the modules below it, without its objects, for the targets that
# link the library's archive, which holds them.
function(objtable_module target module)
  objtable_module_root(${module} root)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root} ${OBJTABLE_PUBLIC_INCLUDES})
  else()
    target_include_directories(${target} PUBLIC ${root} ${OBJTABLE_PUBLIC_INCLUDES})
  endif()
  if(type STREQUAL "OBJECT_LIBRARY")
    # An object library named in an interface's link libraries lends its
    # usage requirements only, never its objects.
    add_library(${target}_headers INTERFACE)
    target_link_libraries(${target}_headers INTERFACE ${target})
  endif()
  set_property(GLOBAL APPEND PROPERTY OBJTABLE_MODULES ${module})
  set_property(GLOBAL PROPERTY OBJTABLE_MODULE_TARGET_${module} ${target})
endfunction()

# The include folders a target compiles with: its own and those its linked
# targets hand on, transitively; and those targets (`linked_out`).
function(objtable_include_dirs target out)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    # What it hands on is what a target linking it alone would see.
    get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
    get_target_property(pending ${target} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(dirs ${target} INCLUDE_DIRECTORIES)
    get_target_property(pending ${target} LINK_LIBRARIES)
  endif()
  if(NOT dirs)
    set(dirs "")
  endif()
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
  if(ARGC GREATER 2)
    set(${ARGV2} ${seen} PARENT_SCOPE)
  endif()
endfunction()

# The direction on every edge of the module graph: each module sees the
# roots of the modules it links (directly or through them) and no other, and
# no two modules link each other. The public library's archive is not a
# module: it holds the objects of the modules below it.
function(objtable_check_module_graph)
  get_property(modules GLOBAL PROPERTY OBJTABLE_MODULES)
  set(below_of "")
  foreach(module ${modules})
    get_property(target GLOBAL PROPERTY OBJTABLE_MODULE_TARGET_${module})
    objtable_include_dirs(${target} dirs linked)
    objtable_module_root(${module} own_root)
    if(NOT own_root IN_LIST dirs)
      message(FATAL_ERROR "${target} does not see its own module's root ${own_root}")
    endif()
    set(below "")
    foreach(other ${modules})
      if(other STREQUAL module)
        continue()
      endif()
      get_property(other_target GLOBAL PROPERTY OBJTABLE_MODULE_TARGET_${other})
      objtable_module_root(${other} root)
      if(other_target IN_LIST linked OR "${other_target}_headers" IN_LIST linked)
        list(APPEND below ${other})
      elseif(root IN_LIST dirs)
        message(FATAL_ERROR "${target} sees the headers of ${other}, which it does not link")
      endif()
    endforeach()
    set(below_${module} ${below})
  endforeach()
  foreach(module ${modules})
    foreach(other ${below_${module}})
      if(module IN_LIST below_${other})
        message(FATAL_ERROR "the modules ${module} and ${other} link each other: dependencies run one way")
      endif()
    endforeach()
  endforeach()
endfunction()

# Proves the mechanism the graph's check relies on: a source that includes a
# header of a module above its own must not compile, and one that includes its
# own module's header must.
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
