#include "vorn-doc/docs/setup.hpp"

#include "vorn-ui/commands/file_commands.hpp"
#include "vorn-ui/opening/opening.hpp"
#include "vorn-ui/shell/root.hpp"

namespace vorn_doc::docs {

// Until the document window exists the shell gets an empty root view titled with the app's name; the paths
// the app is asked to open are taken (so the copies that hand them over are answered) and wait for it.
QWidget* doc_app_setup(vorn::AppKind kind, QWidget* window) {
    (void)vorn_ui::opening::launch_files();
    vorn_ui::opening::on_open([](const vorn_ui::opening::Path&) {});
    vorn_ui::shell::root::RootOptions options;
    options.kind = kind;
    options.commands = vorn_ui::commands::doc_file_commands();
    return new vorn_ui::shell::root::Root(std::move(options), window);
}

}  // namespace vorn_doc::docs
