# Writes a C++ source holding files as byte arrays:
#   cmake -DOUTPUT=<file.cpp> -DINPUTS="name=path|name=path" [-DTEXT_INPUTS="name=path"] -P EmbedResources.cmake
# Binary files become `const unsigned char name[]` with `const size_t nameSize`; text files
# become NUL-terminated `const char name[]`.
cmake_policy(SET CMP0057 NEW)
string(REPLACE "|" ";" INPUTS "${INPUTS}")
string(REPLACE "|" ";" TEXT_INPUTS "${TEXT_INPUTS}")
set(content "// Generated from mixer/resources by the build.\n#include <cstddef>\n\n")

foreach(entry IN LISTS INPUTS TEXT_INPUTS)
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 path)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  if(entry IN_LIST TEXT_INPUTS)
    string(APPEND content "extern const char ${name}[];\nconst char ${name}[] = { ${bytes} 0x00 };\n\n")
  else()
    string(APPEND content "extern const unsigned char ${name}[];\nextern const size_t ${name}Size;\n"
                          "const unsigned char ${name}[] = { ${bytes} };\nconst size_t ${name}Size = ${size};\n\n")
  endif()
endforeach()

file(WRITE "${OUTPUT}.tmp" "${content}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
