# Turns a text file of the source tree into a C++ header holding it as one raw string, so that the
# page's script, style and markup are files of their own kind and the programs still carry them.
#   cmake -DINPUT=file -DOUTPUT=header -DNAME=kIdentifier -P embed_text.cmake
# Line ends become \n whatever the checkout did to them: the bytes written do not depend on it.
foreach(var INPUT OUTPUT NAME)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_text.cmake: ${var} is not set")
  endif()
endforeach()
file(READ "${INPUT}" text)
string(REPLACE "\r\n" "\n" text "${text}")
set(delimiter "kelvash_embed")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains the raw string's end )${delimiter}\"")
endif()
set(header "// Generated from ${INPUT} by cmake/embed_text.cmake: edit that file, not this one.\n#pragma once\n#include <string_view>\n\ninline constexpr std::string_view ${NAME} = R\"${delimiter}(${text})${delimiter}\";\n")
# Rewritten only when it changes, so that an unchanged file rebuilds nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL header)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${header}")
