# Debian packages, made by cpack -G DEB from a build configured with
# -DCMAKE_INSTALL_PREFIX=/usr (so that the library lands in Debian's multiarch
# folder): dravon38 with the library, the panel, the tools, the demo file
# base and the systemd unit, and dravon38-dev with the public face and the
# CMake package. dpkg-shlibdeps turns the linked libraries into Debian's
# package names.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dravon38)
set(CPACK_PACKAGE_VENDOR "Dravon38")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Bobbin-station screen of a packaging machine's operator panel")
set(CPACK_PACKAGE_CONTACT "Dravon38 maintainers <maintainers@dravon38.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The install runs with the package's own prefix below a staging folder
# (DESTDIR), so that what the install places by the prefix (the configuration
# in /etc/dravon38, the unit's paths) comes out as it will be on the panel PC.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME dravon38)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "The screen component as a Qt 6 widget library, dravon38-panel with \
its embedded machine simulator and a sandboxed systemd unit for a panel PC, the commissioning tools \
dravon38-config and dravon38-presets, dravon38-audit for the operator's audit trail, the demo configuration \
in /etc/dravon38, and the pictures, language tables and preset template in /usr/share/dravon38.")
# The screen's fonts; the Qt plugins that load GIF pictures and draw on a frame buffer come with libqt6gui6.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "fonts-go, fonts-noto-core | fonts-dejavu-core")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "libqt6opengl6")
# The configuration in /etc/dravon38 is the administrator's: dpkg keeps an
# edited file on an upgrade (conffiles). Packaged for /usr, so it lies in /etc.
set(conffiles "")
foreach(file IN LISTS DRAVON38_CONFIG_FILES)
  if(EXISTS "${PROJECT_SOURCE_DIR}/data/${file}")
    string(APPEND conffiles "/etc/dravon38/${file}\n")
  endif()
endforeach()
file(WRITE "${PROJECT_BINARY_DIR}/cpack/conffiles" "${conffiles}")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA "${PROJECT_BINARY_DIR}/cpack/conffiles")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME dravon38-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "The public headers below include/dravon38 and the CMake package \
Dravon38 for hosts that embed the bobbin-station screen (find_package(Dravon38), Dravon38::Dravon38).")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "dravon38 (= ${PROJECT_VERSION}), qt6-base-dev")
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)

include(CPack)
