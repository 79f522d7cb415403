# What `cmake --install` puts beside the library and its header (whose rules
# are in PlatformDependent/LinuxStandalone/): the pkg-config file, the CMake
# package, the licence and the changes.  Both descriptions are of a plug-in:
# hosts dlopen the library by its full path and link nothing.
include(CMakePackageConfigHelpers)

# The library has a directory of its own, off the loader's search path: a
# host finds it through plugindir (pkg-config) or ScreenSelector_LIBRARY
# (CMake), so it needs neither a SONAME nor ldconfig.
set(SELECTOR_INSTALL_PLUGIN_DIR ${CMAKE_INSTALL_LIBDIR}/screen-selector)
set(SELECTOR_INSTALL_HEADER_DIR ${CMAKE_INSTALL_INCLUDEDIR}/screen-selector)
set(SELECTOR_INSTALL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ScreenSelector)
# Shared by both architectures' packages, so free of anything of one.
set(SELECTOR_INSTALL_SHARED_CMAKE_DIR ${CMAKE_INSTALL_DATAROOTDIR}/cmake/ScreenSelector)
set(SELECTOR_INSTALL_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/screen-selector)
set(selector_pc_template ${PROJECT_SOURCE_DIR}/cmake/package/screen-selector.pc.in)

# `dir` of the install as the .pc file says it: relative to ${prefix}.
function(selector_pc_dir dir out)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "\${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

# screen-selector.pc is written at install time, so that its prefix is the
# one installed to (`--prefix`, or /usr when CPack makes the Debian package),
# not the one configured.
function(selector_install_pkg_config)
  selector_pc_dir(${CMAKE_INSTALL_LIBDIR} libdir)
  selector_pc_dir(${CMAKE_INSTALL_INCLUDEDIR} includedir)
  selector_pc_dir(${SELECTOR_INSTALL_PLUGIN_DIR} plugindir)
  selector_pc_dir(${SELECTOR_INSTALL_HEADER_DIR} headerdir)
  string(REPLACE "\${prefix}/${CMAKE_INSTALL_LIBDIR}" "\${libdir}" plugindir "${plugindir}")
  string(REPLACE "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}" "\${includedir}" headerdir "${headerdir}")
  set(out ${PROJECT_BINARY_DIR}/install/screen-selector.pc)
  install(CODE "
    set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
    set(libdir [[${libdir}]])
    set(includedir [[${includedir}]])
    set(plugindir [[${plugindir}]])
    set(headerdir [[${headerdir}]])
    set(version \"${PROJECT_VERSION}\")
    configure_file(\"${selector_pc_template}\" \"${out}\" @ONLY)")
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()

# screen-selector-uninstalled.pc at the top of the build tree, which
# pkg-config prefers to screen-selector.pc when PKG_CONFIG_PATH names the
# build tree: the header in the sources, the library where the build made
# it (with its catalogs in locale/ beside it).
function(selector_write_uninstalled_pkg_config)
  set(prefix ${PROJECT_BINARY_DIR})
  set(libdir $<TARGET_FILE_DIR:ScreenSelector>)
  set(includedir ${PROJECT_SOURCE_DIR}/PlatformDependent/LinuxStandalone)
  set(plugindir "\${libdir}")
  set(headerdir "\${includedir}")
  set(version ${PROJECT_VERSION})
  file(READ ${selector_pc_template} template)
  string(CONFIGURE "${template}" text @ONLY)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/screen-selector-uninstalled.pc CONTENT "${text}")
endfunction()

# ScreenSelectorConfig.cmake finds its files relative to itself, so the
# package can be moved (a tarball unpacked anywhere).  The version file also
# turns down a build of the other word size: a 64-bit host cannot load the
# 32-bit library.  CMake looks for the package in lib/<multiarch>/ of the
# host's own architecture first; the one in share/ is found only when that
# is missing, and says which architecture the prefix has instead.
function(selector_install_cmake_package)
  set(SELECTOR_INCLUDE_DIR ${SELECTOR_INSTALL_HEADER_DIR})
  set(SELECTOR_LIBRARY ${SELECTOR_INSTALL_PLUGIN_DIR}/libScreenSelector.so)
  set(dir ${PROJECT_BINARY_DIR}/install)
  configure_package_config_file(
    ${PROJECT_SOURCE_DIR}/cmake/package/ScreenSelectorConfig.cmake.in
    ${dir}/ScreenSelectorConfig.cmake
    INSTALL_DESTINATION ${SELECTOR_INSTALL_CMAKE_DIR}
    PATH_VARS SELECTOR_INCLUDE_DIR SELECTOR_LIBRARY)
  write_basic_package_version_file(${dir}/ScreenSelectorConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${dir}/ScreenSelectorConfig.cmake ${dir}/ScreenSelectorConfigVersion.cmake
          DESTINATION ${SELECTOR_INSTALL_CMAKE_DIR})

  configure_package_config_file(
    ${PROJECT_SOURCE_DIR}/cmake/package/ScreenSelectorOtherArchitecture.cmake.in
    ${dir}/shared/ScreenSelectorConfig.cmake
    INSTALL_DESTINATION ${SELECTOR_INSTALL_SHARED_CMAKE_DIR})
  # Not write_basic_package_version_file(... ARCH_INDEPENDENT): its file
  # still names the word size, and both packages must hold the same file.
  configure_file(${PROJECT_SOURCE_DIR}/cmake/package/ScreenSelectorOtherArchitectureVersion.cmake.in
                 ${dir}/shared/ScreenSelectorConfigVersion.cmake @ONLY)
  install(FILES ${dir}/shared/ScreenSelectorConfig.cmake
                ${dir}/shared/ScreenSelectorConfigVersion.cmake
          DESTINATION ${SELECTOR_INSTALL_SHARED_CMAKE_DIR})
endfunction()

# The licence as Debian's machine-readable copyright file, and the changes
# as changelog.gz: what a Debian package carries in /usr/share/doc/.  gzip
# -n leaves the time out, so both architectures' copies are identical.
function(selector_install_license_and_changes)
  set(license ${PROJECT_SOURCE_DIR}/LICENSE)
  file(READ ${license} text)
  string(REGEX MATCH "^Copyright \\(C\\) ([^\n]*)" line "${text}")
  set(holder "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "^[^\n]*\n\n" "" terms "${text}")
  string(REGEX REPLACE "\n+$" "" terms "${terms}")
  string(REPLACE "\n\n" "\n.\n" terms "${terms}")
  string(REPLACE "\n" "\n " terms "${terms}")
  set(copyright ${PROJECT_BINARY_DIR}/install/copyright)
  file(GENERATE OUTPUT ${copyright} CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: screen-selector

Files: *
Copyright: ${holder}
License: Zlib
 ${terms}
")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${license})

  find_program(SELECTOR_GZIP gzip REQUIRED)
  set(changelog ${PROJECT_BINARY_DIR}/install/changelog)
  add_custom_command(OUTPUT ${changelog}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/NEWS ${changelog}
    COMMAND ${SELECTOR_GZIP} -9nf ${changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/NEWS
    COMMENT "Compressing the changes")
  add_custom_target(SelectorChangelog ALL DEPENDS ${changelog}.gz)
  # The host's contract and the layout rules, which the installed header
  # points to.
  install(FILES ${copyright} ${changelog}.gz ${PROJECT_SOURCE_DIR}/docs/host-contract.md
                ${PROJECT_SOURCE_DIR}/docs/layouts.md
          DESTINATION ${SELECTOR_INSTALL_DOC_DIR})
endfunction()

# The library, into its directory.  A stripped install (CPack's) also drops
# the compiler's notes (.comment), as Debian's own packaging does.
function(selector_install_plugin target)
  install(TARGETS ${target} LIBRARY DESTINATION ${SELECTOR_INSTALL_PLUGIN_DIR})
  if(IS_ABSOLUTE "${SELECTOR_INSTALL_PLUGIN_DIR}")
    set(dir "\$ENV{DESTDIR}${SELECTOR_INSTALL_PLUGIN_DIR}")
  else()
    set(dir "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${SELECTOR_INSTALL_PLUGIN_DIR}")
  endif()
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                              --remove-section=.note \"${dir}/$<TARGET_FILE_NAME:${target}>\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endfunction()

selector_install_pkg_config()
selector_write_uninstalled_pkg_config()
selector_install_cmake_package()
selector_install_license_and_changes()
