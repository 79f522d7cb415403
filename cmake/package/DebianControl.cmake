# Run by CPack once the packages are made.  Completes each Debian package's
# control file with what CPack 3.25 has no setting for: the Multi-Arch field,
# so that dpkg installs the i386 and amd64 packages side by side, and
# Depends no lower than the floors of CPACK_SELECTOR_DEPENDS_FLOORS.  The
# package is then built again from the same files by dpkg-deb.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${deb}.contents")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${deb}" "${tree}"
                  COMMAND_ERROR_IS_FATAL ANY)
  file(READ "${tree}/DEBIAN/control" control)

  string(REGEX MATCH "\nDepends: [^\n]*" depends "${control}")
  if(NOT depends)
    message(FATAL_ERROR "${deb}: dpkg-shlibdeps gave no Depends")
  endif()
  foreach(floor IN LISTS CPACK_SELECTOR_DEPENDS_FLOORS)
    string(REPLACE " " ";" floor "${floor}")
    list(GET floor 0 name)
    list(GET floor 1 version)
    string(REPLACE "." "\\." pattern "${name}")
    if(depends MATCHES "[ ,]${pattern} \\(>= ([^)]*)\\)")
      if(CMAKE_MATCH_1 VERSION_LESS version)
        string(REGEX REPLACE "([ ,]${pattern}) \\(>= [^)]*\\)" "\\1 (>= ${version})"
               depends "${depends}")
      endif()
    else()
      string(APPEND depends ", ${name} (>= ${version})")
    endif()
  endforeach()
  string(REGEX REPLACE "\nDepends: [^\n]*" "${depends}" control "${control}")
  string(REGEX REPLACE "(^|\n)(Architecture: [^\n]*)"
         "\\1\\2\nMulti-Arch: ${CPACK_SELECTOR_MULTI_ARCH}" control "${control}")
  file(WRITE "${tree}/DEBIAN/control" "${control}")

  execute_process(COMMAND dpkg-deb --root-owner-group --build "${tree}" "${deb}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
