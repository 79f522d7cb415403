# Run by CPack between staging and packing.  A tarball's files are staged
# under a temporary prefix, which its pkg-config file would otherwise name:
# there, the file's paths start from its own place in the unpacked tree.
# pkg-config prints a "/../" as it is written, and hosts compile plugindir
# in, so the file moves up from lib/<multiarch>/pkgconfig/ into
# lib/<multiarch>/ itself, its libdir, where plugindir is a plain path below
# it (and the two architectures' files still do not meet).
if(NOT CPACK_GENERATOR STREQUAL "TGZ")
  return()
endif()
file(GLOB_RECURSE pc_files "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/screen-selector.pc")
foreach(pc IN LISTS pc_files)
  get_filename_component(pc_dir "${pc}" DIRECTORY)
  if(NOT pc_dir MATCHES "/pkgconfig$")
    continue()
  endif()
  get_filename_component(lib_dir "${pc_dir}" DIRECTORY)
  file(STRINGS "${pc}" prefix_line REGEX "^prefix=")
  string(REGEX REPLACE "^prefix=" "" prefix "${prefix_line}")
  file(RELATIVE_PATH up "${lib_dir}" "${prefix}")
  string(REGEX REPLACE "/$" "" up "${up}")
  file(READ "${pc}" text)
  string(REGEX REPLACE "(^|\n)prefix=[^\n]*" "\\1prefix=\${pcfiledir}/${up}" text "${text}")
  string(REGEX REPLACE "(^|\n)libdir=[^\n]*" "\\1libdir=\${pcfiledir}" text "${text}")
  file(WRITE "${lib_dir}/screen-selector.pc" "${text}")
  file(REMOVE "${pc}")
  file(GLOB left "${pc_dir}/*")
  if(NOT left)
    file(REMOVE_RECURSE "${pc_dir}")
  endif()
endforeach()
