# The Debian package (scripts/package): what `cmake --install` puts under /usr, named and
# versioned from the project, its library dependencies found by dpkg-shlibdeps as Debian's own
# packages find theirs.

# Installing and packaging take what has been built; they do not build the tests and
# benchmarks first (scripts/package builds the installed targets alone).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME paseo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Paseo developers")
set(CPACK_PACKAGE_CONTACT "The Paseo developers <paseo@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "walk a character through a 3D level")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded by Qt and EGL at run time, so no library dependency names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, libgl1-mesa-dri, libegl-mesa0")
# CPack puts the summary in front as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Paseo opens a walkthrough: a small scene description that names a level made
of 3D Studio models, a material library and an animated Quake II character.
The arrow keys walk the character through the level, and walls stop it;
dragging over the view orbits the camera. The window speaks Spanish.
.
The package holds the viewer (which also walks a walkthrough without a
window and writes a report), paseo-info (describes Paseo's files as JSON),
paseo-snapshot (draws a scene file into a PNG picture),
paseo-make-walkthrough (makes a walkthrough from one's own 3D models),
paseo-make-library (writes a material library from its JSON description)
and a sample walkthrough.")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
