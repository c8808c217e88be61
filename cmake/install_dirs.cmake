# Where an install puts the program's modules, relative to the prefix. With
# the prefix /usr on Debian, GNUInstallDirs makes the library folder the
# multiarch one (lib/x86_64-linux-gnu). The program looks for the modules
# there, so the same paths build the program and install it.
include(GNUInstallDirs)
set(ZENVARO_MODULE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/zenvaro)
# WebKit loads every module of its folder into the web process: this one
# holds the web-process module alone.
set(ZENVARO_WEB_EXTENSION_INSTALL_DIR ${ZENVARO_MODULE_INSTALL_DIR}/web-extensions)
