# Run by CPack on the staged package tree, before it is packed: what Debian asks of a binary
# package beyond the installed files. Manual pages compressed, and the package's own
# documents: its copyright and its changelog.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT IS_DIRECTORY "${root}/bin")
    message(FATAL_ERROR "no staged package tree at ${root}")
endif()

file(GLOB pages "${root}/share/man/man1/*.1")
foreach(page IN LISTS pages)
    # -n: no name or time stamp inside, so that the same page packs the same.
    execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip ${page} failed")
    endif()
endforeach()

set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${doc}")
configure_file("${CPACK_PARLEY_SOURCE_DIR}/resources/package-copyright" "${doc}/copyright"
               COPYONLY)
file(WRITE "${doc}/changelog"
     "${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
     "  * Parleybook ${CPACK_PACKAGE_VERSION} as a Debian package: the editor and tlktool,\n"
     "    their manual pages, the desktop entry, the file type, the icons, the\n"
     "    AppStream metadata and tlktool's bash completion.\n\n"
     " -- ${CPACK_PACKAGE_CONTACT}  ${CPACK_PARLEY_RELEASE_DATE}\n")
execute_process(COMMAND gzip -9nf "${doc}/changelog" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "gzip ${doc}/changelog failed")
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${root}/share/doc/*")
foreach(path IN LISTS staged)
    if(IS_DIRECTORY "${path}")
        file(CHMOD "${path}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
             GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    else()
        file(CHMOD "${path}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
endforeach()
