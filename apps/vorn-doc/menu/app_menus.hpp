#pragma once
// The word processor's Insert, Review and Tools menus for the window's menu bar. Titles and labels are
// looked up in the active catalog when a menu is built, so they keep the language the window was built in.
// No entry is checked and none is dimmed for the document's state: an action that needs a document answers
// for itself when there is none. Only an entry the installed engine cannot run is dimmed, with the reason
// as its tooltip.
//
//     std::vector<AppMenu> menus{view_menu, insert_menu(), review_menu(), tools_menu()};
#include "vorn-widgets/menus/bar.hpp"

namespace vorn_doc::menu {

using vorn_widgets::menus::bar::AppMenu;

AppMenu insert_menu();
AppMenu review_menu();
AppMenu tools_menu();

}  // namespace vorn_doc::menu
