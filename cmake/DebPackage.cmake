# The Debian package ziffel_VERSION-REVISION_ARCH.deb, made by cpack (scripts/package runs it).
# The version is the project's; the Debian revision comes from the latest entry of
# packaging/changelog, which must be for the project's version. Dependencies come from the
# shared libraries the programs link (dpkg-shlibdeps). DebStage.cmake turns the installed tree
# into the Debian layout before it is packed.
set(ZIFFEL_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(ZIFFEL_PACKAGE_MAINTAINER "Die Autoren von ZIFFEL <ziffel@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZIFFEL_PACKAGING_DIR}/changelog)
file(STRINGS ${ZIFFEL_PACKAGING_DIR}/changelog changelog_head LIMIT_COUNT 1)
if(changelog_head MATCHES "^ziffel \\(([^)]+)-([^)-]+)\\) ")
  set(changelog_upstream ${CMAKE_MATCH_1})
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_2})
else()
  message(FATAL_ERROR "packaging/changelog: the first line is not \"ziffel (VERSION-REVISION) ...\"")
endif()
# Checked when the package is made, so that a version change does not stop ordinary builds.
if(NOT changelog_upstream STREQUAL PROJECT_VERSION)
  set(CPACK_ZIFFEL_STAGE_ERROR
      "packaging/changelog: the latest entry is for ${changelog_upstream}, the project is \
${PROJECT_VERSION}; add an entry for ${PROJECT_VERSION}-1 at its top")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ziffel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZIFFEL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Commands the programs run when they print: the spooler and the documents folder.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client, xdg-user-dirs, xdg-utils")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arithmetic trainer for the second school year")
set(CPACK_PACKAGE_DESCRIPTION
    "MATHE-Ziffel sets tasks from 32 topics in three parts: plus and minus up to
100, numbers up to 200 with the small multiplication table and division, and
mixed tasks with brackets. It reads the child's typed answer, praises a right
one and corrects a wrong one in two stages, and prints a protocol of the
answers and worksheets of fresh tasks. A kaleidoscope rewards steady work;
clocks, two number-guessing games and a letter puzzle round it off. Everything
the child sees is German.

The package also holds ZEIGBILD, a viewer for black-and-white TIFF pictures.")
set(CPACK_STRIP_FILES ON)
set(CPACK_ZIFFEL_STRIP ${CMAKE_STRIP})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebStage.cmake)
set(CPACK_ZIFFEL_PACKAGING_DIR ${ZIFFEL_PACKAGING_DIR})
set(CPACK_ZIFFEL_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_ZIFFEL_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_SOURCE_GENERATOR TXZ)
include(CPack)

# The package made from this build, unpacked and run.
find_program(ZIFFEL_DPKG_DEB dpkg-deb)
find_program(ZIFFEL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZIFFEL_TESTS AND ZIFFEL_DPKG_DEB AND ZIFFEL_DPKG_SHLIBDEPS AND TARGET ziffel
   AND TARGET zeigbild)
  add_test(NAME Package.UnpackedProgramsRunFromTheirTree
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                   -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DWORK=${CMAKE_BINARY_DIR}/package-test
                   -DVERSION=${PROJECT_VERSION} -DCPACK=${CMAKE_CPACK_COMMAND}
                   -DZEIGBILD=$<TARGET_FILE:zeigbild>
                   -DHILFE_DIR=${CMAKE_INSTALL_FULL_DATADIR}/ziffel
                   -P ${CMAKE_CURRENT_LIST_DIR}/CheckPackage.cmake)
  # cpack installs the build as cmake --install does, into the same install manifest.
  set_tests_properties(Package.UnpackedProgramsRunFromTheirTree PROPERTIES
                       RESOURCE_LOCK install_tree)
endif()
