// VornDoc's program entry: the suite's start-up with the word processor as the app. Until the document
// window exists, the set-up gives the shell an empty root view titled with the app's name; the paths the app
// is asked to open are taken (so the copies that hand them over are answered) and wait for that window.
#include <QWidget>

#include "vorn-ui/opening/opening.hpp"
#include "vorn-ui/run/run.hpp"
#include "vorn-ui/shell/root.hpp"

namespace {

QWidget* doc_app_setup(vorn::AppKind kind, QWidget* window) {
    (void)vorn_ui::opening::launch_files();
    vorn_ui::opening::on_open([](const vorn_ui::opening::Path&) {});
    vorn_ui::shell::root::RootOptions options;
    options.kind = kind;
    options.commands = vorn_ui::commands::doc_file_commands();
    return new vorn_ui::shell::root::Root(std::move(options), window);
}

}  // namespace

int main(int argc, char** argv) {
    return vorn_ui::run::main(vorn::AppKind::Doc, argc, argv, {.setup = doc_app_setup});
}
