# Install rules. On Linux the usual tree (programs, man pages, the user part
# of the README and the licence); on Windows the folder of the zip: the
# programs beside a README of their own and the licence as CR LF text, for
# Notepad.
include(GNUInstallDirs)

# Copies a text file with CR LF line ends, again whenever the source changes.
function(quillfader_crlf_copy source target)
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${target} "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()

# The terms of the GCC runtime libraries, which every program carries linked
# in: said in the Debian copyright file and in the Windows zip's licence.
set(QUILLFADER_GCC_RUNTIME_TERMS
  "The GCC runtime libraries (libstdc++ and libgcc) are free software; you can
redistribute them and/or modify them under the terms of the GNU General
Public License as published by the Free Software Foundation; either version
3, or (at your option) any later version, with version 3.1 of the GCC
Runtime Library Exception below.")
set(QUILLFADER_GCC_RUNTIME_LINKED
  "The programs are linked with the GCC runtime libraries (libstdc++
and libgcc, Copyright 1986-2023 Free Software Foundation, Inc.) built in.")

if(WIN32)
  # The checker ships once the build defines it.
  set(QUILLFADER_WINDOWS_PROGRAMS quillfader quillfader-mkbook)
  if(TARGET quillfader-check)
    list(APPEND QUILLFADER_WINDOWS_PROGRAMS quillfader-check)
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
                 ${CMAKE_BINARY_DIR}/packaging/README.txt @ONLY)
  quillfader_crlf_copy(${CMAKE_BINARY_DIR}/packaging/README.txt ${CMAKE_BINARY_DIR}/README.txt)
  # The licence, then the terms of the GCC runtime and of winpthreads, which
  # the statically linked programs carry.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  file(READ ${PROJECT_SOURCE_DIR}/packaging/gcc_runtime_library_exception.txt exception)
  string(STRIP "${exception}" exception)
  file(READ ${PROJECT_SOURCE_DIR}/packaging/windows/winpthreads_licence.txt winpthreads)
  string(STRIP "${winpthreads}" winpthreads)
  file(WRITE ${CMAKE_BINARY_DIR}/packaging/LICENSE "${licence}
------------------------------------------------------------------------

${QUILLFADER_GCC_RUNTIME_LINKED}

${QUILLFADER_GCC_RUNTIME_TERMS}

The complete text of version 3 of the GNU General Public License is at
https://www.gnu.org/licenses/gpl-3.0.txt.

${exception}
------------------------------------------------------------------------

${winpthreads}
")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/packaging/gcc_runtime_library_exception.txt
    ${PROJECT_SOURCE_DIR}/packaging/windows/winpthreads_licence.txt)
  quillfader_crlf_copy(${CMAKE_BINARY_DIR}/packaging/LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt)
  install(TARGETS ${QUILLFADER_WINDOWS_PROGRAMS} RUNTIME DESTINATION .)
  install(FILES ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION .)
else()
  set(QUILLFADER_MAN_PAGES)
  foreach(page quillfader.1 quillfader-mkbook.1 quillfader-check.1)
    configure_file(${PROJECT_SOURCE_DIR}/man/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
    list(APPEND QUILLFADER_MAN_PAGES ${CMAKE_BINARY_DIR}/man/${page})
  endforeach()
  # The installed README is the part for the user, up to its end marker;
  # building and testing are for the source tree.
  file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
  string(FIND "${readme}" "\n<!-- end of the user part -->\n" end)
  if(end LESS 0)
    message(FATAL_ERROR "README.md has no line <!-- end of the user part -->")
  endif()
  string(SUBSTRING "${readme}" 0 ${end} readme)
  string(STRIP "${readme}" readme)
  file(WRITE ${CMAKE_BINARY_DIR}/doc/README.md "${readme}\n")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)

  install(TARGETS quillfader quillfader-mkbook quillfader-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${QUILLFADER_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_BINARY_DIR}/doc/README.md ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
