# What `cmake --install` puts beside the library and its header (whose rules
# are in PlatformDependent/LinuxStandalone/): the pkg-config file and the
# CMake package.  Both describe a plug-in: hosts dlopen the library by its
# path and link nothing.
include(CMakePackageConfigHelpers)

set(SELECTOR_INSTALL_HEADER_DIR ${CMAKE_INSTALL_INCLUDEDIR}/screen-selector)
set(SELECTOR_INSTALL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ScreenSelector)

# screen-selector.pc is written at install time, so that its prefix is the
# one installed to (`--prefix`, or /usr when CPack makes the Debian package),
# not the one configured.
function(selector_install_pkg_config)
  foreach(dir LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
      set(pc_${dir} "${CMAKE_INSTALL_${dir}}")
    else()
      set(pc_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
    endif()
  endforeach()
  set(in ${PROJECT_SOURCE_DIR}/cmake/package/screen-selector.pc.in)
  set(out ${PROJECT_BINARY_DIR}/install/screen-selector.pc)
  install(CODE "
    set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
    set(libdir [[${pc_LIBDIR}]])
    set(includedir [[${pc_INCLUDEDIR}]])
    set(version \"${PROJECT_VERSION}\")
    configure_file(\"${in}\" \"${out}\" @ONLY)")
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()

# ScreenSelectorConfig.cmake finds its files relative to itself, so the
# package can be moved (a tarball unpacked anywhere).  The version file also
# turns down a build of the other word size: a 64-bit host cannot load the
# 32-bit library.
function(selector_install_cmake_package)
  set(SELECTOR_INCLUDE_DIR ${SELECTOR_INSTALL_HEADER_DIR})
  set(SELECTOR_LIBRARY ${CMAKE_INSTALL_LIBDIR}/libScreenSelector.so)
  configure_package_config_file(
    ${PROJECT_SOURCE_DIR}/cmake/package/ScreenSelectorConfig.cmake.in
    ${PROJECT_BINARY_DIR}/install/ScreenSelectorConfig.cmake
    INSTALL_DESTINATION ${SELECTOR_INSTALL_CMAKE_DIR}
    PATH_VARS SELECTOR_INCLUDE_DIR SELECTOR_LIBRARY)
  write_basic_package_version_file(
    ${PROJECT_BINARY_DIR}/install/ScreenSelectorConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/install/ScreenSelectorConfig.cmake
                ${PROJECT_BINARY_DIR}/install/ScreenSelectorConfigVersion.cmake
          DESTINATION ${SELECTOR_INSTALL_CMAKE_DIR})
endfunction()

selector_install_pkg_config()
selector_install_cmake_package()
