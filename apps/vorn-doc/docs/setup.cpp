#include "vorn-doc/docs/setup.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

#include "vorn-doc/actions/doc_actions.hpp"
#include "vorn-doc/docs/docs.hpp"
#include "vorn-doc/docs/tab_keys.hpp"
#include "vorn-doc/docs/window.hpp"
#include "vorn-doc/menu/app_menus.hpp"
#include "vorn-lok/view/actions.hpp"
#include "vorn-office/close/close_flow.hpp"
#include "vorn-office/lok/engine_start.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/quit/quit_recovery.hpp"
#include "vorn-office/quit/quit_step.hpp"
#include "vorn-office/recovery/setup.hpp"
#include "vorn-office/zoom/zoom.hpp"
#include "vorn-platform/startup.hpp"
#include "vorn-qt/actions.hpp"
#include "vorn-ui/commands/actions.hpp"
#include "vorn-ui/commands/file_commands.hpp"
#include "vorn-ui/opening/opening.hpp"
#include "vorn-ui/settings/autosave.hpp"
#include "vorn-ui/shell/root.hpp"
#include "vorn-ui/shell/shell.hpp"
#include "vorn-ui/updates/updates.hpp"

namespace vorn_doc::docs {

namespace {

using vorn_office::CloseScope;
using vorn_widgets::menus::bar::AppMenu;
using vorn_widgets::menus::bar::MenuAction;

// With tabs open the window stays and the office close flow asks about each, from the first tab on; the
// flow closes the window once the last tab is gone. With none, or once the entity is gone, it closes.
class ShouldClose : public QObject {
  public:
    ShouldClose(Docs& docs, QWidget* window) : QObject(window), docs_(&docs) {
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Close || !docs_ || docs_->office().tabs.empty()) return false;
        event->ignore();
        vorn_office::close::request_close_tab(*docs_, docs_->office().tabs.front().id, CloseScope::Window);
        return true;
    }

  private:
    QPointer<Docs> docs_;
};

// The office layer's zoom items, as the View menu's rows: Zoom In, Zoom Out, Actual Size.
AppMenu view_menu() {
    namespace zoom = vorn_office::zoom;
    auto row = [](std::string_view key, std::string_view action) {
        return MenuAction{vorn_office::office_text(key).toStdString(), std::string(action)};
    };
    return AppMenu{vorn_office::office_text("menu.view").toStdString(),
                   {row("office.zoom.in", zoom::kZoomIn), row("office.zoom.out", zoom::kZoomOut),
                    row("office.zoom.actual", zoom::kActualSize)}};
}

}  // namespace

QWidget* doc_app_setup(vorn::AppKind kind, QWidget* window) {
    vorn_lok::view::bind_lok_view_keys(vorn_qt::actions::keymap());

    auto engine = vorn_office::lok::start_engine(kind);
    // The engine's error already reads "the document engine did not start: …".
    if (!engine) vorn_platform::startup::fatal(kind, engine.error().message);

    auto* docs = new Docs(vorn_office::setup_office_for_app(engine->worker, engine->work_folder), window);
    vorn_office::recover::setup_recovery(*docs,
                                         [] { return vorn_ui::settings::autosave::autosave_enabled(); });
    vorn_office::quit::watch_quit(*docs);
    // A quit that a close question called off drops a pending update install.
    vorn_office::close::set_quit_stopped_handler([] { vorn_ui::updates::quit_stopped(); });

    vorn_doc::actions::bind_doc_keys();
    bind_tab_keys();
    vorn_office::zoom::bind_zoom_keys();

    auto* view = new DocsWindow(*docs, window);
    vorn_ui::shell::root::RootOptions options;
    options.kind = kind;
    options.content = view;
    options.has_document = true;
    options.commands = vorn_ui::commands::doc_file_commands();
    options.own_menus = {view_menu(), vorn_doc::menu::insert_menu(), vorn_doc::menu::review_menu(),
                         vorn_doc::menu::tools_menu()};
    auto* root = new vorn_ui::shell::root::Root(std::move(options), window);
    // The root hands the app's menus over as it is made; the window's shell draws them from then on.
    view->shell()->set_menu_bar(true);

    vorn_office::bind_window(docs->office(), root->toaster(), window);
    QPointer<Docs> weak(docs);
    vorn_ui::commands::set_quit_handler(std::make_shared<const std::function<void()>>([weak] {
        if (weak) return vorn_office::quit::defer_quit_step(*weak);
        vorn_office::quit::quit_step({});  // logs that the quit was not asked, and quits
    }));
    view->setFocus();

    vorn_office::open::launch_open(*docs, vorn_ui::opening::launch_files());
    vorn_ui::opening::on_open([weak](const vorn_ui::opening::Path& path) {
        if (weak) vorn_office::open::open_path(*weak, path, "");
    });
    new ShouldClose(*docs, window);
    return root;
}

}  // namespace vorn_doc::docs
