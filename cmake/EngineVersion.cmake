# The one engine build the handshake accepts, read from the installed engine's versionrc at configure time.
set(VORN_LOK_VERSIONRC "${VORN_LOK_DIR_DEFAULT}/versionrc" CACHE FILEPATH "versionrc of the engine the handshake pins")
if(EXISTS "${VORN_LOK_VERSIONRC}")
  file(STRINGS "${VORN_LOK_VERSIONRC}" _buildid REGEX "^buildid=")
  string(REGEX REPLACE "^buildid=" "" _buildid "${_buildid}")
else()
  set(_buildid "")
endif()
set(VORN_LOK_BUILD_ID "${_buildid}" CACHE STRING "engine build id the handshake accepts")
