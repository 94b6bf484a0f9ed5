# Installs libexameval as a CMake package (exameval::exameval, found with
# find_package(exameval 1.1 CONFIG)) and as exameval.pc for pkg-config.
include(CMakePackageConfigHelpers)

# Everything here is the component "library", so that a tree that built only
# the library can install it (cmake --install BUILD --component library).
install(TARGETS exameval_lib EXPORT exameval-targets COMPONENT library
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/exameval
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT library)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/exameval)
install(EXPORT exameval-targets NAMESPACE exameval:: DESTINATION ${package_dir}
  COMPONENT library)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/exameval-config.cmake.in
  ${PROJECT_BINARY_DIR}/exameval-config.cmake INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/exameval-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/exameval-config.cmake
  ${PROJECT_BINARY_DIR}/exameval-config-version.cmake DESTINATION ${package_dir}
  COMPONENT library)

# A static library pulls in the thread library of its users' link lines.
if(BUILD_SHARED_LIBS)
  set(pc_private_libs "")
else()
  set(pc_private_libs "-lpthread")
endif()
# The way up from lib/pkgconfig (or lib/x86_64-linux-gnu/pkgconfig) to the prefix.
file(RELATIVE_PATH pc_up ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" pc_up "${pc_up}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/exameval.pc.in ${PROJECT_BINARY_DIR}/exameval.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/exameval.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT library)
