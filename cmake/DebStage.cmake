# Run by cpack on the installed tree before it is packed: man pages gzip'd, the licence files
# folded into the machine-readable copyright, and the Debian changelog beside it.
if(CPACK_ZIFFEL_STAGE_ERROR)
  message(FATAL_ERROR "${CPACK_ZIFFEL_STAGE_ERROR}")
endif()
set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${root}/${CPACK_ZIFFEL_DOCDIR})

# gzip -9n: best compression, no name or time stamp, so that the same tree packs the same.
function(gzip_into source target)
  execute_process(COMMAND gzip -9nc ${source} OUTPUT_FILE ${target} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip ${source}: ${result}")
  endif()
  file(CHMOD ${target} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

# Stripped as Debian strips: the compiler's .comment and .note sections go as well.
if(CPACK_ZIFFEL_STRIP)
  file(GLOB programs ${root}/bin/*)
endif()
foreach(program IN LISTS programs)
  # Scripts beside the programs stay as they are: only ELF files are stripped.
  file(READ ${program} magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  execute_process(COMMAND ${CPACK_ZIFFEL_STRIP} --remove-section=.comment --remove-section=.note
                          --strip-unneeded ${program} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "strip ${program}: ${result}")
  endif()
endforeach()

file(GLOB_RECURSE pages LIST_DIRECTORIES false ${root}/${CPACK_ZIFFEL_MANDIR}/*)
foreach(page IN LISTS pages)
  if(NOT page MATCHES "\\.gz$")
    gzip_into(${page} ${page}.gz)
    file(REMOVE ${page})
  endif()
endforeach()

# The GPL lies in /usr/share/common-licenses; the fonts' terms are part of the copyright file.
file(REMOVE ${doc}/LICENSE ${doc}/LICENSE.fonts)
file(COPY_FILE ${CPACK_ZIFFEL_PACKAGING_DIR}/copyright ${doc}/copyright)
file(CHMOD ${doc}/copyright FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
gzip_into(${CPACK_ZIFFEL_PACKAGING_DIR}/changelog ${doc}/changelog.Debian.gz)

file(MAKE_DIRECTORY ${root}/share/lintian/overrides)
file(CHMOD ${root}/share/lintian ${root}/share/lintian/overrides DIRECTORY_PERMISSIONS
     OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(COPY_FILE ${CPACK_ZIFFEL_PACKAGING_DIR}/lintian-overrides ${root}/share/lintian/overrides/ziffel)
file(CHMOD ${root}/share/lintian/overrides/ziffel
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
