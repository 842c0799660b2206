#pragma once
// The `doc::` actions: everything a user can ask of the document window through a menu or a key, and the
// listeners on the window's root widget that answer them and three of the suite's `office::` actions.
//
//   declare_doc_actions();            // before a key map or menu names them
//   bind_doc_keys();                  // "secondary-f" find, "secondary-[" back
//   wire_doc_actions(root, docs);     // once, on the window's root widget
#include <QWidget>

#include <string_view>

#include "vorn-doc/docs/docs.hpp"

namespace vorn_doc::actions {

inline constexpr std::string_view kInsertTable = "doc::InsertTable";
inline constexpr std::string_view kInsertImage = "doc::InsertImage";
inline constexpr std::string_view kInsertPageBreak = "doc::InsertPageBreak";
inline constexpr std::string_view kInsertSectionBreak = "doc::InsertSectionBreak";
inline constexpr std::string_view kInsertPageNumber = "doc::InsertPageNumber";
inline constexpr std::string_view kInsertPageCount = "doc::InsertPageCount";
inline constexpr std::string_view kInsertContents = "doc::InsertContents";
inline constexpr std::string_view kUpdateContents = "doc::UpdateContents";
inline constexpr std::string_view kInsertFootnote = "doc::InsertFootnote";
inline constexpr std::string_view kInsertEndnote = "doc::InsertEndnote";
inline constexpr std::string_view kInsertBookmark = "doc::InsertBookmark";
inline constexpr std::string_view kInsertLink = "doc::InsertLink";
inline constexpr std::string_view kInsertReference = "doc::InsertReference";
inline constexpr std::string_view kInsertCaption = "doc::InsertCaption";
inline constexpr std::string_view kInsertFormula = "doc::InsertFormula";
inline constexpr std::string_view kInsertComment = "doc::InsertComment";
inline constexpr std::string_view kTrackChanges = "doc::TrackChanges";
inline constexpr std::string_view kAcceptAll = "doc::AcceptAll";
inline constexpr std::string_view kRejectAll = "doc::RejectAll";
inline constexpr std::string_view kShowReview = "doc::ShowReview";
inline constexpr std::string_view kCompareWith = "doc::CompareWith";
inline constexpr std::string_view kMailMerge = "doc::MailMerge";
inline constexpr std::string_view kToggleNavigator = "doc::ToggleNavigator";
inline constexpr std::string_view kGoBack = "doc::GoBack";

// The suite's actions the window also answers.
inline constexpr std::string_view kFindReplace = "office::FindReplace";
inline constexpr std::string_view kExport = "office::Export";
inline constexpr std::string_view kPrint = "office::Print";

// The 24 `doc::` actions in declaration order.
inline constexpr std::string_view kDocActions[] = {
    kInsertTable,      kInsertImage,     kInsertPageBreak, kInsertSectionBreak,
    kInsertPageNumber, kInsertPageCount, kInsertContents,  kUpdateContents,
    kInsertFootnote,   kInsertEndnote,   kInsertBookmark,  kInsertLink,
    kInsertReference,  kInsertCaption,   kInsertFormula,   kInsertComment,
    kTrackChanges,     kAcceptAll,       kRejectAll,       kShowReview,
    kCompareWith,      kMailMerge,       kToggleNavigator, kGoBack};

// The 27 actions the window's root listens for, in the order the listeners are attached.
inline constexpr std::string_view kWindowActions[] = {
    kInsertTable,        kInsertImage,      kInsertPageBreak,
    kInsertSectionBreak, kInsertPageNumber, kInsertPageCount,
    kInsertContents,     kUpdateContents,   kInsertFootnote,
    kInsertEndnote,      kInsertBookmark,   kInsertLink,
    kInsertReference,    kInsertCaption,    kInsertFormula,
    kInsertComment,      kTrackChanges,     kAcceptAll,
    kRejectAll,          kShowReview,       kFindReplace,
    kCompareWith,        kMailMerge,        kExport,
    kToggleNavigator,    kGoBack,           kPrint};

// Declares the `doc::` actions and `office::FindReplace` (idempotent).
void declare_doc_actions();
// The window's own bindings in the key context "office".
void bind_doc_keys();

// Attaches the bubble-phase listeners of kWindowActions to the window's root widget. Each holds `docs`
// weakly: an action that arrives after the window's entity has gone is dropped.
void wire_doc_actions(QWidget* root, docs::Docs& docs);

// Runs the handler of one of kWindowActions; false for a name without one.
bool run_doc_action(docs::Docs& docs, std::string_view action);

}  // namespace vorn_doc::actions
