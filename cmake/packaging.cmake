# The packages: a .deb on Linux, a .zip of the Windows program, each with a
# SHA-256 checksum file beside it (cpack in the build folder).
set(CPACK_PACKAGE_NAME quillfader)
set(CPACK_PACKAGE_VENDOR "the quillfader developers")
set(CPACK_PACKAGE_CONTACT "The quillfader developers <quillfader@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "strip the tagged scripts out of a ToolBook book")
set(CPACK_PACKAGE_DESCRIPTION
  "quillfader is the second half of a two-part job on a ToolBook book. A first
pass inside ToolBook tags the scripts that are to go, saves the book under a
new name and writes a command file. quillfader then reads the command file,
overwrites each tagged script of the new book with zero bytes or a short
message, deletes the command file and shows its progress on an 80x25 colour
text screen, with an error screen for a bad command file or a count of
scripts that does not match.

The package also holds quillfader-check, which tells without writing
anything what a run would do and the likely cause of an end on the error
screen, and whether a book still holds tagged scripts; and
quillfader-mkbook, which makes tagged books and their command files for
demonstrations and tests.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
  # Unpacked, the zip gives one folder, quillfader-VERSION-win64.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/debian_policy.cmake)
  set(CPACK_QUILLFADER_STRIP ${CMAKE_STRIP})

  # The changelog is history and names its versions itself; its newest entry
  # must be this version.
  set(CPACK_QUILLFADER_CHANGELOG ${PROJECT_SOURCE_DIR}/packaging/changelog)
  file(STRINGS ${CPACK_QUILLFADER_CHANGELOG} newest LIMIT_COUNT 1)
  if(NOT newest MATCHES "^quillfader \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog has no entry for ${PROJECT_VERSION} at its top")
  endif()

  # The copyright file in the machine-readable format, with the licence's
  # permission text as its Expat licence paragraph. The programs carry the
  # GCC runtime libraries linked in, so their terms are there too.
  function(licence_paragraph text out)
    string(STRIP "${text}" text)
    string(REPLACE "\n\n" "\n.\n" text "${text}")
    string(REPLACE "\n" "\n " text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
  endfunction()
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  string(FIND "${licence}" "Permission" start)
  string(SUBSTRING "${licence}" ${start} -1 licence)
  licence_paragraph("${licence}" licence)
  file(READ ${PROJECT_SOURCE_DIR}/packaging/gcc_runtime_library_exception.txt exception)
  licence_paragraph("${exception}" exception)
  licence_paragraph("${QUILLFADER_GCC_RUNTIME_LINKED}" linked)
  licence_paragraph("${QUILLFADER_GCC_RUNTIME_TERMS}" terms)
  set(copyright "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: quillfader
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}
License: Expat and GPL-3+ with GCC-exception-3.1
Comment: ${linked}

Files: *
Copyright: 2026 the quillfader developers
License: Expat
 ${licence}

License: GPL-3+ with GCC-exception-3.1
 ${terms}
 .
 On Debian systems, the complete text of version 3 of the GNU General Public
 License is in /usr/share/common-licenses/GPL-3.
 .
 ${exception}
")
  set(CPACK_QUILLFADER_COPYRIGHT ${CMAKE_BINARY_DIR}/copyright)
  file(WRITE ${CPACK_QUILLFADER_COPYRIGHT} "${copyright}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${CPACK_QUILLFADER_CHANGELOG} ${PROJECT_SOURCE_DIR}/LICENSE
    ${PROJECT_SOURCE_DIR}/packaging/gcc_runtime_library_exception.txt)
endif()

include(CPack)

option(QUILLFADER_PACKAGE_TESTS "Add the tests of the install tree and the packages (after cpack)" OFF)
if(QUILLFADER_PACKAGE_TESTS)
  add_subdirectory(tests/package)
endif()
