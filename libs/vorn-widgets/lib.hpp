#pragma once
// The widget kit's start, run once before the first window.
#include "vorn-base/error.hpp"

namespace vorn_widgets {

// In order: checks that the installed asset source (vorn_qt::set_asset_source) serves every embedded file,
// registers the embedded fonts, installs the Theme, binds the focus keys in "VornFocus", installs the default
// key maps of the editing action sets and the key dispatcher. The first failing step ends the start with its
// error; nothing of the later steps is installed.
vorn::Status init();

}  // namespace vorn_widgets
