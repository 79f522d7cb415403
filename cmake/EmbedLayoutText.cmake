# Script half of selector_embed_layout (EmbedLayout.cmake): turns the
# readable layout document into the one-line constant text, with the
# window's default size beside it.
#   cmake -DINPUT=layout.ui -DOUTPUT=layout.h -DNAME=symbol -P EmbedLayoutText.cmake
file(READ "${INPUT}" text)
# The window's default size, the first in the document, for the code that
# must agree with it.
foreach(side width height)
  string(REGEX MATCH "<property name=\"default_${side}\">([0-9]+)</property>" found "${text}")
  if(NOT found)
    message(FATAL_ERROR "${INPUT}: no default_${side} of the window")
  endif()
  set(${side} ${CMAKE_MATCH_1})
endforeach()
string(REPLACE "\r" "" text "${text}")
string(REPLACE "\n" "" text "${text}")
string(REPLACE "\\" "\\\\" text "${text}")
string(REPLACE "\"" "\\\"" text "${text}")
file(WRITE "${OUTPUT}.tmp"
  "/* Generated from ${INPUT}; edit that file instead. */\n"
  "#define LAYOUT_DEFAULT_WIDTH ${width}\n"
  "#define LAYOUT_DEFAULT_HEIGHT ${height}\n"
  "static const char ${NAME}[] =\n\"${text}\";\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
