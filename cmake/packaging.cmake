# What an installation holds beside the programs (their install rules are in
# platform/qt/ and tools/): the licence and the README, the manual pages,
# the shell completions and the AppStream metadata; and the Debian package
# that CPack makes of it all.

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual pages are written in mdoc; they are installed compressed, as
# man finds them and as a distribution ships them (gzip -n: no name or time
# stored, so the build is the same every time).
set(vela_man_pages diskpack.1 dosbatch.1 mkset.1 vela-settings.1 vela-machine.5)
set(vela_man_outputs)
foreach(page ${vela_man_pages})
  set(source ${PROJECT_SOURCE_DIR}/docs/man/${page})
  set(output ${PROJECT_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND gzip -9nc ${source} > ${output}
    DEPENDS ${source} VERBATIM)
  list(APPEND vela_man_outputs ${output})
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
  install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(vela_man_pages ALL DEPENDS ${vela_man_outputs})

foreach(tool ${VELA_TOOL_COMMANDS})
  install(FILES ${PROJECT_SOURCE_DIR}/docs/completions/${tool}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endforeach()
if(TARGET diskpack)
  install(FILES ${PROJECT_SOURCE_DIR}/programs/diskpack/desktop/org.vela.Diskpack.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# The Debian package, made by CPack from this build's installation (`cpack -G
# DEB` in the build folder, after a build): its dependencies are computed
# from the binaries by dpkg-shlibdeps, the binaries are stripped by the strip
# tool as the install strips the installer, and the copyright file and the
# changelog are where Debian keeps them.
install(FILES ${PROJECT_SOURCE_DIR}/docs/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
set(vela_changelog ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${vela_changelog}
  COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/docs/debian/changelog > ${vela_changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/debian/changelog VERBATIM)
add_custom_target(vela_changelog ALL DEPENDS ${vela_changelog})
install(FILES ${vela_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vela-diskpack)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vela Diskpack developers")
set(CPACK_PACKAGE_CONTACT "The Vela Diskpack developers <maintainers@vela.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "floppy disk-set builder and installer for DOS and Windows 3.1 products")
set(CPACK_PACKAGE_DESCRIPTION "Diskpack picks the files of a product, arranges them onto 1.44M floppy
disks and writes the MS-DOS copy batch that labels and fills one floppy
after another. Its installer, Vela Install, travels on disk 1 of every set
and copies all disks onto the receiving machine, with the product's program
group, wallpaper and screen saver.

Both run on a small DOS machine of their own, drive letters over host
folders and raw floppy images, so the sets are real 1.44M images that
emulators and real drives take. The tools mkset, dosbatch and vela-settings
make a set, run a batch file and adjust the installer from scripts.")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)

# The package made and tried; it ships from a plain build, not from a
# sanitizer or fuzz build.
if(BUILD_TESTING AND TARGET diskpack AND NOT VELA_SANITIZE AND NOT VELA_FUZZ)
  add_test(NAME package COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/package_test.sh ${PROJECT_BINARY_DIR})
endif()

# The README's examples, run as written against an installation.
if(BUILD_TESTING AND TARGET diskpack AND TARGET mkset AND NOT VELA_FUZZ)
  add_test(NAME readme_examples
           COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/readme_test.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
endif()
