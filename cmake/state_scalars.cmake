# Lists every scalar and fixed table of the model state, one KOVA_SCALAR(NAME) line each, from
# the declarations "inline TYPE NAME ..." of src/state/var_*.hpp, so that new_run() returns
# each of them to its start value without a hand-kept list. Named constants (constexpr) and
# references (aliases of other names) are left out.
# Run as: cmake -DSTATE_DIR=<src/state> -DOUT=<file> -P state_scalars.cmake
cmake_minimum_required(VERSION 3.20)
file(GLOB headers "${STATE_DIR}/var_*.hpp")
list(SORT headers)
set(seen "")
set(text "// Made by the build from src/state/var_*.hpp: one line per scalar of the model state.\n")
foreach(h IN LISTS headers)
  # The header as one string: semicolons stand in as @SEMI@ (CMake lists split on them), and a
  # declaration that the formatter wrapped after its type is joined to its name again.
  file(READ "${h}" content)
  string(REPLACE ";" "@SEMI@" content "${content}")
  string(REGEX REPLACE "(\ninline [^=@{/(&\n]*>)\n +" "\\1 " content "\n${content}")
  string(REPLACE "\n" ";" all "${content}")
  set(lines "")
  foreach(line IN LISTS all)
    if(line MATCHES "^inline ")
      string(REPLACE "@SEMI@" "=" line "${line}")
      list(APPEND lines "${line}")
    endif()
  endforeach()
  foreach(line IN LISTS lines)
    if(line MATCHES "^inline +constexpr ")
      continue()
    endif()
    if(line MATCHES "^inline +[^=;{/(&]*[ >]([A-Za-z_][A-Za-z0-9_]*) *(=|;|{)")
      # A scalar that two headers declare alike is one variable: listed once.
      set(name "${CMAKE_MATCH_1}")
      if(NOT name IN_LIST seen)
        list(APPEND seen "${name}")
        string(APPEND text "KOVA_SCALAR(${name})\n")
      endif()
    elseif(NOT line MATCHES "^inline +[^=;{/(]*&")
      message(FATAL_ERROR "${h}: a state declaration the scalar list cannot read: ${line}")
    endif()
  endforeach()
endforeach()
# Rewritten only when it changes, so that an edit of a comment rebuilds nothing.
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
else()
  set(old "")
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
