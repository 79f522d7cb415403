# Run by CPack between staging and packing.  A tarball's files are staged
# under a temporary prefix, which its pkg-config file would otherwise name:
# there, the prefix becomes the file's own place in the unpacked tree.
if(NOT CPACK_GENERATOR STREQUAL "TGZ")
  return()
endif()
file(GLOB_RECURSE pc_files "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/screen-selector.pc")
foreach(pc IN LISTS pc_files)
  get_filename_component(pc_dir "${pc}" DIRECTORY)
  file(STRINGS "${pc}" prefix_line REGEX "^prefix=")
  string(REGEX REPLACE "^prefix=" "" prefix "${prefix_line}")
  file(RELATIVE_PATH up "${pc_dir}" "${prefix}")
  string(REGEX REPLACE "/$" "" up "${up}")
  file(READ "${pc}" text)
  string(REGEX REPLACE "(^|\n)prefix=[^\n]*" "\\1prefix=\${pcfiledir}/${up}" text "${text}")
  file(WRITE "${pc}" "${text}")
endforeach()
