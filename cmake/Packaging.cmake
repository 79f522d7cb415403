# `cpack` in a build tree (scripts/package.sh runs it): a Debian package of
# the build's architecture, whose dependencies dpkg-shlibdeps reads off the
# library, and a tarball of the same files.  The i386 and amd64 packages
# install side by side: everything they both hold is the same file.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(SELECTOR_DEB_ARCH i386)
else()
  set(SELECTOR_DEB_ARCH amd64)
endif()

set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_NAME screen-selector)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Screen Selector authors")
set(CPACK_PACKAGE_CONTACT "The Screen Selector authors <screen-selector@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "game configuration dialog plug-in (GTK+ 2) for game players")
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-linux-${SELECTOR_DEB_ARCH})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${SELECTOR_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A game player loads libScreenSelector.so with dlopen before a game starts
and calls it to show the game's configuration dialog: screen resolution,
windowed mode, graphics quality and the game's input axes. The package
holds the library (in /usr/lib/<triplet>/screen-selector/), its header
ScreenSelector.h, a pkg-config file and a CMake package for hosts. The
i386 and amd64 packages install side by side, for 32-bit and 64-bit
players.")
# Read by cmake/package/DebianControl.cmake: what CPack's control file
# lacks.  dpkg-shlibdeps reads GLib's and GDK-Pixbuf's versions off the
# symbols the library uses, older than the floors that the build holds it to.
set(CPACK_SELECTOR_MULTI_ARCH same)
set(CPACK_SELECTOR_DEPENDS_FLOORS
    "libglib2.0-0 ${SELECTOR_GLIB_FLOOR}" "libgdk-pixbuf-2.0-0 ${SELECTOR_GDK_PIXBUF_FLOOR}")

# The tarball unpacks anywhere: its pkg-config file finds the rest of the
# files relative to itself.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package/RelocatableTarball.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package/DebianControl.cmake)

include(CPack)
