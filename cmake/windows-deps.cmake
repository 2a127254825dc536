# Dependencies of the Windows build, taken from the build machine's Debian packages.
#
# CLI11, fmt (header-only mode) and nlohmann-json are header-only. Their folders are linked
# into an include folder of their own inside the build folder, so that the cross compiler never
# sees the rest of the build machine's /usr/include.
set(ZUN_HOST_INCLUDE /usr/include CACHE PATH "Where the header-only libraries' headers are")
set(ZUN_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")

set(_zun_include ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${_zun_include})
foreach(_dir fmt CLI nlohmann)
  if(NOT EXISTS ${ZUN_HOST_INCLUDE}/${_dir})
    message(FATAL_ERROR "${ZUN_HOST_INCLUDE}/${_dir} is missing (install libfmt-dev, libcli11-dev, nlohmann-json3-dev)")
  endif()
  file(CREATE_LINK ${ZUN_HOST_INCLUDE}/${_dir} ${_zun_include}/${_dir} SYMBOLIC)
endforeach()

add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt SYSTEM INTERFACE ${_zun_include})
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY=1)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${_zun_include})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${_zun_include})

if(ZUN_BUILD_TESTS)
  if(NOT EXISTS ${ZUN_GTEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "${ZUN_GTEST_SOURCE} is missing (install googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  # GoogleTest is someone else's code: its warnings are not ours to fail on. Its own
  # CMakeLists defines the GTest:: names the tests link.
  add_subdirectory(${ZUN_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  foreach(_t gtest gtest_main gmock gmock_main)
    target_compile_options(${_t} PRIVATE -w)
  endforeach()
endif()
