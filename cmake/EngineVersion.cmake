# The one engine build the handshake accepts, read from the installed engine at every configure (and the
# configure runs again when these files change, as an engine upgrade does).
# versionrc holds "buildid=", the text the engine's version information reports as "BuildId" (Debian's 7.4
# writes "40(Build:2)", not a commit hash); bootstraprc holds "ProductKey=LibreOffice 7.4", whose second word is
# the "ProductVersion" the engine reports (the major.minor pair, without the ".7.2" extension).
set(VORN_LOK_VERSIONRC "${VORN_LOK_DIR_DEFAULT}/versionrc" CACHE FILEPATH "versionrc of the engine the handshake pins")
set(VORN_LOK_BOOTSTRAPRC "${VORN_LOK_DIR_DEFAULT}/bootstraprc" CACHE FILEPATH "bootstraprc of the engine the handshake pins")
set(VORN_LOK_BUILD_ID "")
if(EXISTS "${VORN_LOK_VERSIONRC}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VORN_LOK_VERSIONRC}")
  file(STRINGS "${VORN_LOK_VERSIONRC}" VORN_LOK_BUILD_ID REGEX "^buildid=")
  string(REGEX REPLACE "^buildid=" "" VORN_LOK_BUILD_ID "${VORN_LOK_BUILD_ID}")
endif()
set(VORN_LOK_PRODUCT_VERSION "")
if(EXISTS "${VORN_LOK_BOOTSTRAPRC}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VORN_LOK_BOOTSTRAPRC}")
  file(STRINGS "${VORN_LOK_BOOTSTRAPRC}" _product_key REGEX "^ProductKey=")
  string(REGEX REPLACE "^ProductKey=[^ ]+ " "" VORN_LOK_PRODUCT_VERSION "${_product_key}")
endif()
message(STATUS "Engine pinned for the handshake: ProductVersion ${VORN_LOK_PRODUCT_VERSION}, BuildId ${VORN_LOK_BUILD_ID}")
