#pragma once
// The widgets of the insert dialogs, one maker per dialog of the `Docs` slot: each builds the kit dialog for
// what the slot holds now, opens it over `from` and wires its controls back to the slot and the submits of
// insert_dialogs.hpp. The window's render calls `insert_dialog_view` when the slot's dialog changed and
// deletes the widget it got before (deleteLater) when the slot changes again.
#include <QWidget>

#include "vorn-doc/docs/docs.hpp"

namespace vorn_doc::insert {

// "doc-insert-table": columns 1 to 99 and rows 1 to 999, each change kept in the slot.
QWidget* table_dialog(docs::Docs& docs, QWidget* from);
// "doc-insert-section": the confirmation of a section break.
QWidget* section_dialog(docs::Docs& docs, QWidget* from);
// "doc-ask": the prompt of the slot's ask kind over the slot's text input.
QWidget* ask_dialog(docs::Docs& docs, QWidget* from);
// "doc-insert-link": text and address; Insert waits for an address.
QWidget* link_dialog(docs::Docs& docs, QWidget* from);
// "doc-insert-reference": the bookmark and how the reference shows it.
QWidget* reference_dialog(docs::Docs& docs, QWidget* from);

// The maker for the slot's dialog, or null when the slot holds none of these five.
QWidget* insert_dialog_view(docs::Docs& docs, QWidget* from);

}  // namespace vorn_doc::insert
