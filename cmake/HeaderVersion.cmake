# selector_check_header_version(HEADER): stops the configuration unless the
# version macros of HEADER say the project's VERSION, so that a host's
# compile-time check cannot disagree with the .pc file or the package.
function(selector_check_header_version header)
  file(STRINGS ${header} lines REGEX "^#define SCREEN_SELECTOR_VERSION")
  set(expected
    "#define SCREEN_SELECTOR_VERSION_MAJOR ${PROJECT_VERSION_MAJOR}"
    "#define SCREEN_SELECTOR_VERSION_MINOR ${PROJECT_VERSION_MINOR}"
    "#define SCREEN_SELECTOR_VERSION_MICRO ${PROJECT_VERSION_PATCH}"
    "#define SCREEN_SELECTOR_VERSION \"${PROJECT_VERSION}\"")
  if(NOT lines STREQUAL expected)
    string(REPLACE ";" "\n  " found "${lines}")
    string(REPLACE ";" "\n  " wanted "${expected}")
    message(FATAL_ERROR "${header} has\n  ${found}\nbut the project is version "
                        "${PROJECT_VERSION}; it should have\n  ${wanted}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
endfunction()
