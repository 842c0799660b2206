// VornDoc's program entry: the suite's start-up with the word processor as the app.
#include "vorn-doc/docs/setup.hpp"
#include "vorn-ui/run/run.hpp"

int main(int argc, char** argv) {
    return vorn_ui::run::main(vorn::AppKind::Doc, argc, argv, {.setup = vorn_doc::docs::doc_app_setup});
}
