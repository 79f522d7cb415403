# Writes the C block of the section "Capturing a key or a button" in
# docs/sample-player.md to a file, as printed, for the recipe's test.
#   cmake -DDOC=docs/sample-player.md -DOUTPUT=recipe.c -P ExtractRecipe.cmake
file(READ "${DOC}" text)
string(FIND "${text}" "## Capturing a key or a button" section)
if(section EQUAL -1)
  message(FATAL_ERROR "${DOC} has no section \"Capturing a key or a button\"")
endif()
string(SUBSTRING "${text}" ${section} -1 text)
string(FIND "${text}" "```c\n" start)
if(start EQUAL -1)
  message(FATAL_ERROR "the section \"Capturing a key or a button\" of ${DOC} has no C block")
endif()
math(EXPR start "${start} + 5")
string(SUBSTRING "${text}" ${start} -1 text)
string(FIND "${text}" "\n```" end)
string(SUBSTRING "${text}" 0 ${end} block)
file(WRITE "${OUTPUT}" "${block}\n")
