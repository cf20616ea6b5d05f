# cmake -DINSTALLER=... -DSTRIP=... -DCOPY=... -DCAP=... -DENFORCE=ON|OFF -P installer_size_check.cmake
# The installer travels on disk 1 of every set, beside the product: stripped
# as the install and the package strip it (the strip tool, no options), it
# takes at most CAP bytes. Only the configuration the package ships is held
# to the cap (ENFORCE); the others report their size.
file(REMOVE "${COPY}")
execute_process(COMMAND "${STRIP}" -o "${COPY}" "${INSTALLER}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${STRIP} of ${INSTALLER} failed: ${status}")
endif()
file(SIZE "${COPY}" size)
file(SIZE "${INSTALLER}" unstripped)
if(size GREATER CAP AND ENFORCE)
  message(FATAL_ERROR "the stripped installer has grown to ${size} bytes, over the ${CAP} of disk 1")
endif()
if(ENFORCE)
  message(STATUS "stripped installer: ${size} bytes of at most ${CAP} (unstripped ${unstripped})")
else()
  message(STATUS "stripped installer: ${size} bytes (unstripped ${unstripped}); "
                 "the cap of ${CAP} is held in the shipping configuration only")
endif()
