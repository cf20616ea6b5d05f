# The installer as it travels on disk 1 (lib/vela/install, target
# vela_install): the program vela_install_program, stripped and compressed
# by vela_pack into a source of the outer program packed/loader.cpp,
# which unpacks it into memory and runs it at every start. The program
# itself stays in lib/vela/program/ (unstripped, to debug).
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELA_ZSTD REQUIRED IMPORTED_TARGET libzstd)

add_executable(vela_pack ${PROJECT_SOURCE_DIR}/programs/install/packed/pack.cpp)
target_link_libraries(vela_pack PRIVATE PkgConfig::VELA_ZSTD)
set_target_properties(vela_pack PROPERTIES AUTOMOC OFF)

set(vela_packed_dir ${CMAKE_CURRENT_BINARY_DIR}/packed)
add_custom_command(
  OUTPUT ${vela_packed_dir}/payload.cpp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${vela_packed_dir}
  COMMAND ${CMAKE_STRIP} --strip-all -o ${vela_packed_dir}/install.stripped $<TARGET_FILE:vela_install_program>
  COMMAND vela_pack ${vela_packed_dir}/install.stripped ${vela_packed_dir}/payload.cpp
  DEPENDS vela_install_program vela_pack
  COMMENT "Compressing the installer for disk 1"
  VERBATIM)

add_executable(vela_install
  ${PROJECT_SOURCE_DIR}/programs/install/packed/loader.cpp
  ${PROJECT_SOURCE_DIR}/install/settings_block_data.cpp
  ${PROJECT_SOURCE_DIR}/diskset/long_label_marker.cpp
  ${vela_packed_dir}/payload.cpp)
set_target_properties(vela_install PROPERTIES
  AUTOMOC OFF
  OUTPUT_NAME install
  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR}/vela)
target_include_directories(vela_install PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(vela_install PRIVATE PkgConfig::VELA_ZSTD)
# A few calls of the C library and zstd: no exceptions, no C++ library.
target_compile_options(vela_install PRIVATE -Os -g0 -fno-exceptions -fno-rtti)
target_link_options(vela_install PRIVATE -Wl,--as-needed -Wl,--gc-sections)

vela_add_test(installer_packed_test SOURCES ${PROJECT_SOURCE_DIR}/programs/install/packed/packed_test.cpp LIBS vela_dos)
target_compile_definitions(installer_packed_test PRIVATE INSTALL_EXE="$<TARGET_FILE:vela_install>"
                                                         VELA_PACK="$<TARGET_FILE:vela_pack>")
add_dependencies(installer_packed_test vela_install)
