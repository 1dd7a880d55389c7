# Install rules and the packages tools/release makes with CPack: the Windows zip from the
# mingw-release build, the Debian package from the linux-release build.

if(WIN32)
  # The zip unpacks to one folder with both programs and the documents side by side; the JSON
  # schema sits where the README's link expects it.
  install(TARGETS zelvo_nat zelvo_nat_console RUNTIME DESTINATION .)
  install(FILES README.md LICENSE DESTINATION .)
  install(FILES docs/JSON.md DESTINATION docs)
else()
  include(GNUInstallDirs)
  install(TARGETS zelvo_nat_console RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_BINARY_DIR}/zelvo-nat.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/zelvo-nat)
  install(FILES docs/JSON.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/zelvo-nat/docs)
endif()

set(ZELVO_MAINTAINER "The Zelvo NAT authors <zelvo-nat@users.noreply.github.com>"
    CACHE STRING "The Debian package's maintainer")

set(CPACK_PACKAGE_NAME zelvo-nat)
set(CPACK_PACKAGE_VENDOR "The Zelvo NAT authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Directories made for the package get these, whatever the umask of whoever packs.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_SOURCE_DIR}/dist)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME zelvo-nat-${PROJECT_VERSION}-windows-x86_64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION net)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZELVO_MAINTAINER}")
  # Depends comes from the libraries the program really links, as dpkg-shlibdeps finds them, and
  # Nettle, which --pair opens by its soname (libnettle.so.8) instead of linking.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libnettle8")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The synopsis line is the project's DESCRIPTION; this is the text below it.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "Zelvo NAT runs the classic RFC 3489 test sequence against public STUN servers
over a single UDP socket and names the NAT it finds: Open Internet, Full Cone,
Restricted Cone, Port-Restricted Cone, Symmetric, or UDP blocked. It is for
gamers, VoIP and peer-to-peer users, and the people who support them, who need
to know whether peers will be able to reach them directly.
.
The program prints each step as it happens and ends with the verdict; its exit
status tells scripts the outcome.")
  # Debian wants the manual page gzipped and a copyright file and a changelog beside the docs.
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb-files.cmake)
  set(CPACK_ZELVO_LICENSE_FILE ${PROJECT_SOURCE_DIR}/LICENSE)
  set(CPACK_ZELVO_MAINTAINER "${ZELVO_MAINTAINER}")
endif()
include(CPack)
