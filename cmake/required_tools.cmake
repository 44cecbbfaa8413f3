# The tools a build and its checks run beyond the compiler, each with the
# Debian package that brings it. A missing one stops the configuration with
# one message naming every missing package and the line that installs them,
# instead of a check failing after the build.
#   quillfader_require_tools([NOW] tool...)
#     records the missing tools; with NOW, stops at once when one of these is
#     missing (the configuration cannot go on without it)
#   quillfader_stop_on_missing_tools()
#     stops when a recorded tool is missing
#   cmake -DTOOLS=tool,... -P required_tools.cmake
#     the same check from the command line
include_guard(GLOBAL)

# A tool is a program looked up on PATH, or a file by its absolute name.
set(QUILLFADER_TOOL_PACKAGES
  dpkg-shlibdeps=dpkg-dev
  file=file
  groff=groff-base
  lintian=lintian
  pkill=procps
  python3=python3
  tmux=tmux
  unzip=unzip
  wine=wine
  wine64=wine64
  x86_64-w64-mingw32-g++-posix=g++-mingw-w64-x86-64-posix
  /usr/include/gtest/gtest.h=libgtest-dev
  /usr/src/googletest/CMakeLists.txt=googletest)

function(quillfader_require_tools)
  set(now FALSE)
  if(ARGV0 STREQUAL "NOW")
    set(now TRUE)
    list(POP_FRONT ARGN)
  endif()
  get_property(missing GLOBAL PROPERTY QUILLFADER_MISSING_PACKAGES)
  set(stop FALSE)
  foreach(tool IN LISTS ARGN)
    set(package "")
    foreach(entry IN LISTS QUILLFADER_TOOL_PACKAGES)
      if(entry MATCHES "^(.*)=(.*)$" AND CMAKE_MATCH_1 STREQUAL tool)
        set(package ${CMAKE_MATCH_2})
      endif()
    endforeach()
    if(NOT package)
      message(FATAL_ERROR "required_tools.cmake has no package for ${tool}")
    endif()
    unset(found)
    if(IS_ABSOLUTE ${tool})
      if(EXISTS ${tool})
        set(found ${tool})
      endif()
    else()
      # PATH only, where the checks look; Debian keeps Wine's 64-bit loader
      # out of it in /usr/lib/wine.
      find_program(found NAMES ${tool} PATHS ENV PATH /usr/lib/wine NO_DEFAULT_PATH NO_CACHE)
    endif()
    if(NOT found)
      list(APPEND missing ${package})
      set(stop ${now})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES missing)
  set_property(GLOBAL PROPERTY QUILLFADER_MISSING_PACKAGES ${missing})
  if(stop)
    quillfader_stop_on_missing_tools()
  endif()
endfunction()

function(quillfader_stop_on_missing_tools)
  get_property(missing GLOBAL PROPERTY QUILLFADER_MISSING_PACKAGES)
  if(missing)
    list(JOIN missing " " packages)
    message(FATAL_ERROR "Missing Debian packages that this build or its tests need: ${packages}. "
      "Install them (as root) with:\n  apt-get install -y ${packages}\n")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  string(REPLACE "," ";" tools "${TOOLS}")
  quillfader_require_tools(${tools})
  quillfader_stop_on_missing_tools()
endif()
