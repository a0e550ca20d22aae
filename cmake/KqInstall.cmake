# Where `cmake --install` puts the deliverables below the prefix, in the usual layout:
# the programs in bin, the add-on as the Node.js package nodeJsKQ in lib/node_modules
# (npm's layout, which NODE_PATH finds), and the image and scene-parser plug-ins in
# <libdir>/kq/plugins, where a host program of the farm loads them from.
include(GNUInstallDirs)
set(KQ_INSTALL_ADDON_DIR lib/node_modules/nodeJsKQ)
set(KQ_INSTALL_PLUGIN_DIR ${CMAKE_INSTALL_LIBDIR}/kq/plugins)
