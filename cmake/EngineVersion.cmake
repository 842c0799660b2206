# The one engine build the handshake accepts, read from the installed engine at configure time.
# versionrc holds "buildid=", the text the engine's version information reports as "BuildId" (Debian's 7.4
# writes "40(Build:2)", not a commit hash); bootstraprc holds "ProductKey=LibreOffice 7.4", whose second word
# is the "ProductVersion" the engine reports (the major.minor pair, without the ".7.2" extension).
set(VORN_LOK_VERSIONRC "${VORN_LOK_DIR_DEFAULT}/versionrc" CACHE FILEPATH "versionrc of the engine the handshake pins")
set(VORN_LOK_BOOTSTRAPRC "${VORN_LOK_DIR_DEFAULT}/bootstraprc" CACHE FILEPATH "bootstraprc of the engine the handshake pins")
set(_buildid "")
if(EXISTS "${VORN_LOK_VERSIONRC}")
  file(STRINGS "${VORN_LOK_VERSIONRC}" _buildid REGEX "^buildid=")
  string(REGEX REPLACE "^buildid=" "" _buildid "${_buildid}")
endif()
set(_product_version "")
if(EXISTS "${VORN_LOK_BOOTSTRAPRC}")
  file(STRINGS "${VORN_LOK_BOOTSTRAPRC}" _product_key REGEX "^ProductKey=")
  string(REGEX REPLACE "^ProductKey=[^ ]+ " "" _product_version "${_product_key}")
endif()
set(VORN_LOK_BUILD_ID "${_buildid}" CACHE STRING "engine build id the handshake accepts")
set(VORN_LOK_PRODUCT_VERSION "${_product_version}" CACHE STRING "engine product version the handshake accepts")
