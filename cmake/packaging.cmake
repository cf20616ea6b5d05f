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
  install(FILES ${PROJECT_SOURCE_DIR}/diskpack/desktop/org.vela.Diskpack.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
