# The package files of the installed clientlib, both relocatable (every
# path is found from the file's own folder, so the installed tree may move):
#   LIBDIR/pkgconfig/calder-clientlib.pc      pkg-config calder-clientlib
#   LIBDIR/cmake/Calder/CalderConfig.cmake    find_package(Calder): the
#     imported target Calder::clientlib, with CalderConfigVersion.cmake
#     (a package of the same major version answers).
include(CMakePackageConfigHelpers)
get_target_property(CALDER_PACKAGE_VERSION clientlib VERSION)
set(_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Calder)

install(EXPORT CalderTargets NAMESPACE Calder:: DESTINATION ${_package_dir})
configure_package_config_file(cmake/CalderConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/package/CalderConfig.cmake
                              INSTALL_DESTINATION ${_package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/CalderConfigVersion.cmake
                                 VERSION ${CALDER_PACKAGE_VERSION}
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/CalderConfig.cmake
              ${PROJECT_BINARY_DIR}/package/CalderConfigVersion.cmake
        DESTINATION ${_package_dir})

# The prefix seen from the pkg-config file's folder.
file(RELATIVE_PATH CALDER_PC_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" CALDER_PC_PREFIX "${CALDER_PC_PREFIX}")
configure_file(cmake/calder-clientlib.pc.in ${PROJECT_BINARY_DIR}/package/calder-clientlib.pc
               @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/calder-clientlib.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
