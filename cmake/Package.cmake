# The Debian package, built by CPack from this build tree: `cmake --build build --target
# package`. It holds the two programs' install components alone (never the tests' or the
# benchmarks'), installed under /usr, with the dependencies dpkg-shlibdeps reads from the
# binaries. cmake/PackageFinish.cmake then gives the staged tree what Debian asks of a package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME parleybook)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Parleybook developers")
set(PARLEY_PACKAGE_MAINTAINER "The Parleybook developers <parleybook@users.noreply.invalid>"
    CACHE STRING "The Debian package's maintainer, as \"Name <address>\"")
set(CPACK_PACKAGE_CONTACT "${PARLEY_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for Duskmarch talk tables (.tlk)")
# Debian's extended description, below the summary; an empty line parts two paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Parleybook edits the talk-table files of the game Duskmarch (signature
TLK V3.0): a numbered list of entries, each with a short misc name and a
text, in any of the Windows code pages 1250 to 1258. It opens tables of up
to 120000 entries, edits, adds and removes entries with undo and redo, finds
texts, and saves without ever destroying the file it replaces.

The package also holds tlktool, which inspects, checks, dumps and converts
talk tables (JSON, CSV, PO) on the command line, without a display.")
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PARLEY_PROJECT_HOME}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};Parleybook;parleybook;/"
    "${PROJECT_BINARY_DIR};Parleybook;tlktool;/")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageFinish.cmake)
# Read by PackageFinish.cmake.
set(CPACK_PARLEY_SOURCE_DIR ${PROJECT_SOURCE_DIR})
# The release's date, as the AppStream metadata gives it, in the changelog's form.
set(CPACK_PARLEY_RELEASE_DATE "Sat, 26 Dec 2026 00:00:00 +0000")
include(CPack)
