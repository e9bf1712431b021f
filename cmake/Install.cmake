# cmake --install: the MATLAB toolbox folder (modules, help files, Contents.m
# with the version line) and the CMake package (static cores with their
# headers, the embedded host, volkitConfig.cmake). The modules, cores and host
# install themselves where they are defined; this adds what ties them together.
include(CMakePackageConfigHelpers)

set(TOOLKIT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/volkit)

toolkit_write_contents(${PROJECT_SOURCE_DIR} ${PROJECT_VERSION} ${PROJECT_BINARY_DIR}/toolbox/Contents.m)
install(FILES ${PROJECT_BINARY_DIR}/toolbox/Contents.m DESTINATION ${TOOLKIT_TOOLBOX_DIR})

install(EXPORT volkitTargets NAMESPACE volkit:: DESTINATION ${TOOLKIT_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/volkitConfig.cmake.in
  ${PROJECT_BINARY_DIR}/volkitConfig.cmake
  INSTALL_DESTINATION ${TOOLKIT_CMAKE_DIR}
  PATH_VARS TOOLKIT_TOOLBOX_DIR)
# Before 1.0, a minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/volkitConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/volkitConfig.cmake ${PROJECT_BINARY_DIR}/volkitConfigVersion.cmake
        DESTINATION ${TOOLKIT_CMAKE_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/volkit)
