# Writes the embedded asset table: every file under assets/fonts, assets/maps and assets/icons and the scripts of
# assets/scripts, sorted by path, with its SHA-256 and file time; the bytes are placed in read-only data by the
# assembler's .incbin, so a lookup borrows them. Re-run at configure time whenever a file changes.
set(_asset_root ${CMAKE_SOURCE_DIR}/assets)
file(GLOB_RECURSE _asset_files CONFIGURE_DEPENDS RELATIVE ${_asset_root}
     ${_asset_root}/fonts/* ${_asset_root}/maps/* ${_asset_root}/icons/* ${_asset_root}/scripts/*.js)
list(SORT _asset_files COMPARE STRING CASE SENSITIVE)
set(_blob "")
set(_entries "")
set(_paths "")
set(_externs "")
set(_i 0)
foreach(_rel IN LISTS _asset_files)
  set(_abs ${_asset_root}/${_rel})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_abs})
  file(SHA256 ${_abs} _sha)
  file(TIMESTAMP ${_abs} _mtime "%s" UTC)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _digest "${_sha}")
  string(APPEND _blob "    \".balign 16\\n vorn_asset_${_i}: .incbin \\\"${_abs}\\\"\\n vorn_asset_${_i}_end:\\n\"\n")
  string(APPEND _entries "    {\"${_rel}\", bytes(vorn_asset_${_i}, vorn_asset_${_i}_end), {${_digest}}, ${_mtime}u, std::nullopt},\n")
  string(APPEND _paths "    \"${_rel}\",\n")
  string(APPEND _externs "extern \"C\" const std::byte vorn_asset_${_i}[];\nextern \"C\" const std::byte vorn_asset_${_i}_end[];\n")
  math(EXPR _i "${_i} + 1")
endforeach()
set(_out ${CMAKE_CURRENT_BINARY_DIR}/asset_table.cpp)
file(WRITE ${_out}.new "// Generated from assets/ at configure time; do not edit.
#include \"vorn-widgets/assets.hpp\"

asm(\".section .rodata\\n\"
${_blob}    \".previous\\n\");

${_externs}
namespace vorn_widgets::generated {
namespace {
std::span<const std::byte> bytes(const std::byte* begin, const std::byte* end) {
    return {begin, static_cast<std::size_t>(end - begin)};
}
}  // namespace

extern const AssetEntry entries[] = {
${_entries}};
extern const std::string_view paths[] = {
${_paths}};
extern const std::size_t count = ${_i};
}  // namespace vorn_widgets::generated
")
configure_file(${_out}.new ${_out} COPYONLY)
