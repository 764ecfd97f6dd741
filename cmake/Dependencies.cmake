# Third-party libraries, cross-built into the build tree by scripts/deps (zlib from the
# mingw-w64 package). Each becomes an imported target.
set(NEXORA_DEPS_PREFIX ${CMAKE_BINARY_DIR}/deps/prefix CACHE PATH "Prefix of the cross-built dependencies")
list(APPEND CMAKE_FIND_ROOT_PATH ${NEXORA_DEPS_PREFIX})
list(PREPEND CMAKE_PREFIX_PATH ${NEXORA_DEPS_PREFIX})

function(nexora_import_static name file)
  set(path ${NEXORA_DEPS_PREFIX}/lib/${file})
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "${path} is missing: run scripts/deps ${CMAKE_BINARY_DIR}")
  endif()
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${path}
                        INTERFACE_INCLUDE_DIRECTORIES ${NEXORA_DEPS_PREFIX}/include)
endfunction()

add_library(dep::zlib STATIC IMPORTED GLOBAL)
set_target_properties(dep::zlib PROPERTIES IMPORTED_LOCATION /usr/x86_64-w64-mingw32/lib/libz.a)

nexora_import_static(dep::bzip2 libbz2.a)
nexora_import_static(dep::jpeg libjpeg.a)
nexora_import_static(dep::png libpng16.a)
set_property(TARGET dep::png PROPERTY INTERFACE_LINK_LIBRARIES dep::zlib)
nexora_import_static(dep::minizip libminizip.a)
set_property(TARGET dep::minizip PROPERTY INTERFACE_LINK_LIBRARIES dep::zlib dep::bzip2)

find_package(GTest REQUIRED CONFIG)
