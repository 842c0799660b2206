#pragma once
// The command vocabulary every app of the suite shares: the twenty `office::` and `apps::` actions, their
// default key bindings, and the application-wide listeners (quit, settings, release check) that answer an
// action in every window of the program once no widget on its way took it.
//
//     declare_actions();                 // at program start, before any binding names them
//     bind_office_keys();                // the eleven defaults, once
//     on_app_action("office::Quit", [] { quit_action(); return true; });
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "vorn-qt/actions.hpp"

namespace vorn_ui::commands {

// The twenty actions, in the order they are declared.
inline constexpr std::string_view kActions[] = {
    "office::New",        "office::Open",         "office::Save",
    "office::SaveAs",     "office::Export",       "office::Print",
    "office::Rename",     "office::CloseTab",     "office::ToggleCommandPalette",
    "office::Quit",       "office::OpenSettings", "office::CheckForUpdates",
    "apps::OpenVornDoc",  "apps::OpenVornTable",  "apps::OpenVornShow",
    "apps::OpenVornPdf",  "apps::OpenVornMail",   "apps::OpenVornTree",
    "apps::OpenVornMark", "apps::OpenVornAgent"};

struct OfficeBinding {
    std::string_view keys;
    std::string_view action;
    std::string_view context;  // empty: everywhere in the app
};

// The default bindings, installed as one batch in this order.
inline constexpr OfficeBinding kOfficeBindings[] = {
    {"secondary-p", "office::Print", "office"},
    {"secondary-n", "office::New", "office"},
    {"secondary-o", "office::Open", "office"},
    {"secondary-s", "office::Save", "office"},
    {"secondary-shift-s", "office::SaveAs", "office"},
    {"f2", "office::Rename", "office"},
    {"secondary-e", "office::Export", "office"},
    {"secondary-w", "office::CloseTab", "office"},
    {"secondary-shift-p", "office::ToggleCommandPalette", "office"},
    {"secondary-q", "office::Quit", ""},
    {"secondary-,", "office::OpenSettings", ""},
};

// Declares the twenty actions by name (idempotent).
void declare_actions();
// Installs kOfficeBindings into the application's key map.
void bind_office_keys();

// An application-wide listener: it hears `action` in the bubble phase in every top-level window, after the
// widgets on the dispatch path had their turn. Registered once; never removed.
void on_app_action(std::string_view action, vorn_qt::actions::Handler handler);

// The slot the office window's set-up fills with its quit flow; empty until then.
using QuitCallback = std::shared_ptr<const std::function<void()>>;
void set_quit_handler(QuitCallback callback);
QuitCallback quit_handler();

// `office::Quit`: the stored quit flow, or quitting the application at once when the slot is empty.
void quit_action();
// The app-wide listener of `office::Quit`.
void register_quit_action();

}  // namespace vorn_ui::commands
