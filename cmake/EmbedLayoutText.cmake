# Script half of selector_embed_layout (EmbedLayout.cmake): turns the
# readable layout document into the one-line constant text.
#   cmake -DINPUT=layout.ui -DOUTPUT=layout.h -DNAME=symbol -P EmbedLayoutText.cmake
file(READ "${INPUT}" text)
string(REPLACE "\r" "" text "${text}")
string(REPLACE "\n" "" text "${text}")
string(REPLACE "\\" "\\\\" text "${text}")
string(REPLACE "\"" "\\\"" text "${text}")
file(WRITE "${OUTPUT}.tmp"
  "/* Generated from ${INPUT}; edit that file instead. */\n"
  "static const char ${NAME}[] =\n\"${text}\";\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
