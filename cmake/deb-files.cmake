# Run by CPack once the Debian package's files are staged, before they are packed: what Debian
# asks of a package beyond the install rules. The man page is gzipped (with gzip -n, so the
# package does not change with the time it was made), and the docs get the copyright file, made
# from LICENSE, and a changelog.

cmake_policy(VERSION 3.25)

set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${root}/share/doc/${CPACK_PACKAGE_NAME})
if(NOT EXISTS ${root}/share/man/man1/zelvo-nat.1 OR NOT IS_DIRECTORY ${doc})
  message(FATAL_ERROR "deb-files.cmake: nothing staged at ${root}")
endif()

function(gzip file)
  execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "deb-files.cmake: gzip ${file} failed")
  endif()
endfunction()

gzip(${root}/share/man/man1/zelvo-nat.1)

# CMake takes the time from SOURCE_DATE_EPOCH when set: tools/release sets the release commit's.
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${doc}/changelog
     "${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
     "  * Release ${CPACK_PACKAGE_VERSION}.\n\n"
     " -- ${CPACK_ZELVO_MAINTAINER}  ${date}\n")
gzip(${doc}/changelog)

# Debian's machine-readable copyright format; MIT is called Expat there.
file(STRINGS ${CPACK_ZELVO_LICENSE_FILE} license)
set(license_text "")
foreach(line IN LISTS license)
  if(line STREQUAL "")
    string(APPEND license_text " .\n")
  else()
    string(APPEND license_text " ${line}\n")
  endif()
endforeach()
file(WRITE ${doc}/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: Zelvo NAT\n\n"
     "Files: *\n"
     "Copyright: The Zelvo NAT authors\n"
     "License: Expat\n${license_text}")
