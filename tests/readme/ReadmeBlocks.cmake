# Writes every ```cpp block of a Markdown file into a program of its own:
# the block's #include lines first (after the standard headers a snippet may
# take for granted), the rest as the body of main(), with #line directives
# so that a compiler error names the README line. Sets `out_var` to the list
# of the written sources, named <prefix>_<n>.cpp with n the block's first
# line in the file.
#
# The text is handled with string(FIND) and string(SUBSTRING) only, never as
# a CMake list: C++ is full of semicolons.
function(kellib_readme_cpp_blocks markdown out_dir prefix out_var)
  file(READ ${markdown} text)
  file(MAKE_DIRECTORY ${out_dir})
  set(sources)
  set(open_fence "```cpp\n")
  set(consumed 0)  # characters of the file before `text`
  while(TRUE)
    string(FIND "${text}" "${open_fence}" start)
    if(start EQUAL -1)
      break()
    endif()
    string(LENGTH "${open_fence}" fence_length)
    math(EXPR body_start "${start} + ${fence_length}")
    string(SUBSTRING "${text}" 0 ${body_start} before)
    string(SUBSTRING "${text}" ${body_start} -1 text)
    string(FIND "${text}" "```" end)
    if(end EQUAL -1)
      message(FATAL_ERROR "${markdown}: a ```cpp block is not closed")
    endif()
    string(SUBSTRING "${text}" 0 ${end} block)
    string(SUBSTRING "${text}" ${end} -1 text)
    # The block's first line: newlines before it, plus one.
    string(REGEX REPLACE "[^\n]" "" newlines "${before}")
    string(LENGTH "${newlines}" lines_before)
    math(EXPR consumed "${consumed} + ${lines_before}")
    math(EXPR line "${consumed} + 1")
    string(REGEX REPLACE "[^\n]" "" newlines "${block}")
    string(LENGTH "${newlines}" block_lines)
    math(EXPR consumed "${consumed} + ${block_lines}")

    # Includes and body, keeping the line numbers of the body: an include
    # line becomes an empty line there.
    set(includes "")
    set(body "")
    set(rest "${block}")
    while(NOT rest STREQUAL "")
      string(FIND "${rest}" "\n" eol)
      if(eol EQUAL -1)
        set(one "${rest}")
        set(rest "")
      else()
        string(SUBSTRING "${rest}" 0 ${eol} one)
        math(EXPR next "${eol} + 1")
        string(SUBSTRING "${rest}" ${next} -1 rest)
      endif()
      if(one MATCHES "^[ \t]*#include")
        string(APPEND includes "${one}\n")
        string(APPEND body "\n")
      else()
        string(APPEND body "${one}\n")
      endif()
    endwhile()
    set(source "// Generated from ${markdown}, the block at line ${line}: edit the README.\n")
    string(APPEND source "#include <cmath>\n#include <cstdint>\n#include <cstdio>\n#include <iostream>\n")
    string(APPEND source "#include <string>\n#include <utility>\n#include <vector>\n")
    string(APPEND source "${includes}\nint main() {\n#line ${line} \"${markdown}\"\n${body}  return 0;\n}\n")
    set(file ${out_dir}/${prefix}_${line}.cpp)
    # Unchanged blocks keep their object files.
    file(CONFIGURE OUTPUT ${file} CONTENT "${source}" @ONLY)
    list(APPEND sources ${file})
  endwhile()
  set(${out_var} ${sources} PARENT_SCOPE)
endfunction()
