# Turns the launcher page's files into a C++ source: every file as served, with
# the service host filled in, and the base64 SHA-256 of the served script,
# which the page's content security policy allows by that hash.
#
#   cmake -DASSET_DIR=<app folder> -DSERVICE_HOST=<host> -DOUTPUT=<file.cpp>
#         -P embed_assets.cmake

cmake_minimum_required(VERSION 3.25)

foreach(required ASSET_DIR SERVICE_HOST OUTPUT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "embed_assets.cmake needs -D${required}=...")
  endif()
endforeach()

set(asset_files index.html launcher.js launcher.css mark.svg)
set(mime_type_index.html "text/html; charset=utf-8")
set(mime_type_launcher.js "text/javascript; charset=utf-8")
set(mime_type_launcher.css "text/css; charset=utf-8")
set(mime_type_mark.svg "image/svg+xml")
set(host_placeholder "@ZENVARO_SERVICE_HOST@")
# Bytes per line of the generated string literals.
set(bytes_per_line 32)

# RFC 4648 base64 of the bytes written as lower-case hex digits.
function(hex_to_base64 hex out_var)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" hex_length)
  set(result "")
  set(pos 0)
  while(pos LESS hex_length)
    math(EXPR remaining "${hex_length} - ${pos}")
    if(remaining GREATER 6)
      set(remaining 6)
    endif()
    string(SUBSTRING "${hex}" ${pos} ${remaining} group)
    math(EXPR group_bytes "${remaining} / 2")
    # A short last group is padded with zero bits; it yields one character
    # more than it has bytes, and "=" fills the rest.
    while(remaining LESS 6)
      string(APPEND group "0")
      math(EXPR remaining "${remaining} + 1")
    endwhile()
    math(EXPR value "0x${group}")
    math(EXPR characters "${group_bytes} + 1")
    set(emitted 0)
    foreach(shift 18 12 6 0)
      if(emitted LESS characters)
        math(EXPR index "(${value} >> ${shift}) & 63")
        string(SUBSTRING "${alphabet}" ${index} 1 character)
        string(APPEND result "${character}")
      else()
        string(APPEND result "=")
      endif()
      math(EXPR emitted "${emitted} + 1")
    endforeach()
    math(EXPR pos "${pos} + 6")
  endwhile()
  set(${out_var} "${result}" PARENT_SCOPE)
endfunction()

# The bytes of a text as a C++ string literal of hex escapes, one line per
# ${bytes_per_line} bytes, so that no byte of the file needs quoting rules.
function(c_string_literal text out_var)
  string(HEX "${text}" hex)
  string(LENGTH "${hex}" hex_length)
  math(EXPR chunk "${bytes_per_line} * 2")
  set(result "")
  set(pos 0)
  while(pos LESS hex_length)
    string(SUBSTRING "${hex}" ${pos} ${chunk} line)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" line "${line}")
    string(APPEND result "\n     \"${line}\"")
    math(EXPR pos "${pos} + ${chunk}")
  endwhile()
  set(${out_var} "${result}" PARENT_SCOPE)
endfunction()

set(entries "")
foreach(name IN LISTS asset_files)
  file(READ "${ASSET_DIR}/${name}" content)
  string(REPLACE "${host_placeholder}" "${SERVICE_HOST}" content "${content}")
  if(name STREQUAL "launcher.js")
    string(SHA256 script_hex "${content}")
    hex_to_base64("${script_hex}" script_sha256)
  endif()
  c_string_literal("${content}" literal)
  string(APPEND entries "    {\"${name}\"sv, \"${mime_type_${name}}\"sv,${literal}sv},\n")
endforeach()

set(generated "// Generated from app/ by cmake/embed_assets.cmake; do not edit.
#include \"policy/launcher_embedded.hpp\"

using namespace std::string_view_literals;

namespace zenvaro::policy::embedded {

const std::array<File, launcher_file_count> launcher_files = {{
${entries}}};

const std::string_view launcher_script_sha256 = \"${script_sha256}\"sv;

}  // namespace zenvaro::policy::embedded
")

file(WRITE "${OUTPUT}" "${generated}")
