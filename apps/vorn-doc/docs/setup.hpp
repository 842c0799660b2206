#pragma once
// The word processor's set-up: called once by the run sequence inside the main window's construction; it
// returns the window's root view.
#include <QWidget>

#include "vorn-base/app_kind.hpp"

namespace vorn_doc::docs {

QWidget* doc_app_setup(vorn::AppKind kind, QWidget* window);

}  // namespace vorn_doc::docs
