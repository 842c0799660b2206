# The version handshake with its render check.
target_sources(vorn-lok-core PRIVATE handshake.cpp)
# The engine build the handshake pins.
target_compile_definitions(vorn-lok-core PRIVATE VORN_LOK_PRODUCT_VERSION="${VORN_LOK_PRODUCT_VERSION}")

vorn_test(NAME vorn-lok-handshake-test SOURCES handshake_test.cpp LIBS vorn-lok-core LABELS unit)
