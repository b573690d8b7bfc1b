# Run by cpack -G DEB on the package's files once they are staged, before
# they are packed: adds what Debian asks of a package and the build does not
# install (the copyright file, the changelog, the lintian overrides),
# compresses the manual pages and the changelog as Debian does (gzip -9n: no
# name or time stamp, so the package is the same at every build), and takes
# the compilers' notes (.comment, .note) out of the programs, as Debian's own
# strip step does.
set(usr "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${usr}/share/doc/${CPACK_PACKAGE_NAME}")
set(from "${CPACK_TROVELL_PACKAGING_DIR}")

function(gzip_n file)
  execute_process(COMMAND gzip -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

function(put source target)
  get_filename_component(dir "${target}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  file(COPY_FILE "${source}" "${target}")
  file(CHMOD "${target}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

put("${from}/copyright" "${doc}/copyright")
put("${from}/changelog" "${doc}/changelog")
gzip_n("${doc}/changelog")
put("${from}/lintian-overrides" "${usr}/share/lintian/overrides/${CPACK_PACKAGE_NAME}")

file(GLOB pages "${usr}/share/man/man*/*")
foreach(page IN LISTS pages)
  if(NOT page MATCHES "\\.gz$")
    gzip_n("${page}")
  endif()
endforeach()

foreach(program IN LISTS CPACK_TROVELL_PROGRAMS)
  execute_process(COMMAND "${CPACK_TROVELL_STRIP}" --remove-section=.comment --remove-section=.note
                          "${usr}/${program}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
