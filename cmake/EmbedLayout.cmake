# selector_embed_layout(TARGET): gives TARGET the header
# ScreenSelectorLayout.h, which holds the dialog's layout document as the
# one-line constant text `screenSelectorLayout` that the library carries,
# and the window's default size in it (LAYOUT_DEFAULT_WIDTH and _HEIGHT).
# Line ends go, the indentation stays.  The library and the benchmarks'
# toolkit baseline both use it, so that both parse the same text.
set(SELECTOR_LAYOUT_DOCUMENT
    ${CMAKE_CURRENT_LIST_DIR}/../PlatformDependent/LinuxStandalone/ScreenSelector.ui)
get_filename_component(SELECTOR_LAYOUT_DOCUMENT ${SELECTOR_LAYOUT_DOCUMENT} ABSOLUTE)

function(selector_embed_layout target)
  set(header ${CMAKE_CURRENT_BINARY_DIR}/ScreenSelectorLayout.h)
  add_custom_command(
    OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${SELECTOR_LAYOUT_DOCUMENT} -DOUTPUT=${header}
            -DNAME=screenSelectorLayout -P ${SELECTOR_EMBED_SCRIPT}
    DEPENDS ${SELECTOR_LAYOUT_DOCUMENT} ${SELECTOR_EMBED_SCRIPT}
    COMMENT "Embedding the dialog layout")
  target_sources(${target} PRIVATE ${header})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

set(SELECTOR_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedLayoutText.cmake)
