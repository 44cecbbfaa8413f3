# Runs in cpack on the staged tree of the Debian package, before it is packed:
# what Debian policy asks beyond the install tree. Man pages, the changelog and
# the README are compressed with gzip -9n (no name or time stamp, so the
# package is reproducible), the copyright file takes the licence's place, and
# the programs lose the sections that a plain strip leaves.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${root}/share/doc/${CPACK_PACKAGE_NAME})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "failed: ${ARGN}")
  endif()
endfunction()

file(GLOB programs ${root}/bin/*)
foreach(program ${programs})
  run(${CPACK_QUILLFADER_STRIP} --remove-section=.comment --remove-section=.note ${program})
endforeach()

file(COPY_FILE ${CPACK_QUILLFADER_CHANGELOG} ${doc}/changelog)
file(GLOB pages ${root}/share/man/man1/*.1)
foreach(file ${pages} ${doc}/README.md ${doc}/changelog)
  run(gzip -9nf ${file})
endforeach()

file(REMOVE ${doc}/LICENSE)
file(COPY_FILE ${CPACK_QUILLFADER_COPYRIGHT} ${doc}/copyright)
file(CHMOD ${doc}/copyright ${doc}/changelog.gz
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
