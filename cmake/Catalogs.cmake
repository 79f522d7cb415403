# selector_compile_catalogs(TARGET): the translations of the layout's
# labels (po/LANG.po for each language in po/LINGUAS) for the library
# TARGET.  The build compiles them into locale/LANG/LC_MESSAGES/ beside the
# library, where it finds them in the build tree; installed, they go to
# ${CMAKE_INSTALL_LOCALEDIR}, and the library finds them there relative to
# its own folder, ${SELECTOR_INSTALL_PLUGIN_DIR} (cmake/Install.cmake).
include(GNUInstallDirs)
find_program(SELECTOR_MSGFMT msgfmt REQUIRED)
set(SELECTOR_PO_DIR ${PROJECT_SOURCE_DIR}/po)
set(SELECTOR_TEXT_DOMAIN screen-selector)

function(selector_compile_catalogs target)
  # A language added to LINGUAS is built without configuring by hand.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SELECTOR_PO_DIR}/LINGUAS)
  file(STRINGS ${SELECTOR_PO_DIR}/LINGUAS lines REGEX "^[^#]")
  string(REPLACE " " ";" languages "${lines}")
  set(catalogs "")
  foreach(language IN LISTS languages)
    set(po ${SELECTOR_PO_DIR}/${language}.po)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/locale/${language}/LC_MESSAGES)
    set(mo ${folder}/${SELECTOR_TEXT_DOMAIN}.mo)
    add_custom_command(
      OUTPUT ${mo}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${SELECTOR_MSGFMT} --check -o ${mo} ${po}
      DEPENDS ${po}
      COMMENT "Compiling the ${language} catalog")
    list(APPEND catalogs ${mo})
    install(FILES ${mo} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${language}/LC_MESSAGES)
  endforeach()
  add_custom_target(${target}Catalogs DEPENDS ${catalogs})
  add_dependencies(${target} ${target}Catalogs)

  if(IS_ABSOLUTE "${SELECTOR_INSTALL_PLUGIN_DIR}")
    set(plugindir ${SELECTOR_INSTALL_PLUGIN_DIR})
  else()
    set(plugindir ${CMAKE_INSTALL_PREFIX}/${SELECTOR_INSTALL_PLUGIN_DIR})
  endif()
  file(RELATIVE_PATH installed ${plugindir} ${CMAKE_INSTALL_FULL_LOCALEDIR})
  target_compile_definitions(${target} PRIVATE SELECTOR_TEXT_DOMAIN="${SELECTOR_TEXT_DOMAIN}"
                             SELECTOR_INSTALLED_CATALOGS="${installed}")
endfunction()
