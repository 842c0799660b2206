#pragma once
// The office layer's modal questions as the window draws them: unsaved changes ("office-unsaved"), a file
// changed on disk ("office-conflict") and the password prompt of a locked document ("office-locked"). Each
// button clears the modal through the office layer's answer; Escape answers Cancel. The typed password goes
// only to the open; it is never logged or kept.
#include <QWidget>

#include "vorn-doc/docs/docs.hpp"

namespace vorn_doc::docs {

// The dialog for the modal in `docs.office().dialog`, opened over `from`; null when the slot is empty.
QWidget* open_office_modal(Docs& docs, QWidget* from);

}  // namespace vorn_doc::docs
