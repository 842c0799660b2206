/*
 * Builds the window's fixed frame once and then redraws its changing parts from the state in Docs.
 * Clicks, keys and actions change that state or call the office layer; the changed signal of Docs
 * runs render(), which hands the state on to the tab strip, panes, status bar, document, overlays
 * and dialogs. Many of the draw steps remember what they last drew and leave a widget alone while
 * that still holds, which keeps focus and half-typed input. Keys that arrive during a loading open
 * are held and delivered at the end of a render, after the document's element exists.
 */
#include "vorn-doc/docs/window.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>
#include <vector>

#include "vorn-base/contract.hpp"
#include "vorn-doc/actions/doc_actions.hpp"
#include "vorn-doc/chrome/status_counts.hpp"
#include "vorn-doc/docs/office_modals.hpp"
#include "vorn-doc/docs/render_values.hpp"
#include "vorn-doc/docs/tab_keys.hpp"
#include "vorn-doc/insert/dialog_views.hpp"
#include "vorn-doc/menu/spelling_menu.hpp"
#include "vorn-doc/merge/merge_pane.hpp"
#include "vorn-doc/navigate/navigator_pane.hpp"
#include "vorn-doc/output/output_dialog.hpp"
#include "vorn-doc/props/props_pane.hpp"
#include "vorn-doc/review/review_pane.hpp"
#include "vorn-doc/templates/template_picker.hpp"
#include "vorn-lok/view/render.hpp"
#include "vorn-office/close/close_flow.hpp"
#include "vorn-office/close/file_panel.hpp"
#include "vorn-office/find/finder.hpp"
#include "vorn-office/lok/command_gate.hpp"
#include "vorn-office/lok/stopped_banner.hpp"
#include "vorn-office/menu/context_menu.hpp"
#include "vorn-office/save/save_as.hpp"
#include "vorn-office/save/save_flow.hpp"
#include "vorn-office/zoom/zoom.hpp"
#include "vorn-qt/actions.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-ui/commands/actions.hpp"
#include "vorn-ui/shell/shell.hpp"
#include "vorn-widgets/feedback/messages.hpp"
#include "vorn-widgets/feedback/states.hpp"
#include "vorn-widgets/menus/hosts.hpp"
#include "vorn-widgets/navigation/editor_tabs.hpp"
#include "vorn-widgets/primitives/focus.hpp"
#include "vorn-widgets/shell/bars.hpp"
#include "vorn-widgets/shell/status.hpp"

namespace vorn_doc::docs {

namespace {

namespace qa = vorn_qt::actions;
using vorn_office::CloseScope;
using vorn_widgets::primitives::IconName;

// Pixels left free above the find bar and to its right; a bar as wide as the view allows keeps the
// same gap on its left.
constexpr int kFindMargin = 8;

}  // namespace

DocsWindow::DocsWindow(Docs& docs, QWidget* window) : docs_(&docs), window_(window) {
    vorn_qt::ids::set_id(this, "docs");
    qa::set_key_context(this, "office");

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    shell_ = new vorn_ui::shell::Shell(QStringLiteral("VornDoc"), window, this);
    column->addWidget(shell_);

    tabs_ = new vorn_widgets::navigation::editor_tabs::EditorTabs("office-tabs");
    // The strip's callbacks hold a guarded pointer, so a click that comes after Docs is gone does
    // nothing.
    QPointer<Docs> weak(&docs);
    tabs_->set_on_select([weak](const std::string& key) {
        const auto id = parse_tab_key(key);
        if (!weak) return;
        // Only the choice is recorded here; the view, the panes and the keyboard focus follow in
        // render().
        weak->office().active_tab = id;
        weak->notify();
    });
    tabs_->set_on_close([weak](const std::string& key) {
        const auto id = parse_tab_key(key);
        if (weak) vorn_office::close::request_close_tab(*weak, id, CloseScope::Tab);
    });
    shell_->set_tabs(tabs_);

    auto* status = new vorn_widgets::shell::bars::StatusBar;
    state_item_ = new vorn_widgets::shell::bars::StatusBarItem("doc-state");
    count_item_ = new vorn_widgets::shell::bars::StatusBarItem("doc-count");
    zoom_ = new vorn_widgets::shell::status::ZoomControl("office-zoom");
    status->left(state_item_).left(count_item_).right(zoom_);
    shell_->set_status_bar(status);

    page_ = new QWidget;
    auto* page_column = new QVBoxLayout(page_);
    page_column->setContentsMargins(0, 0, 0, 0);
    page_column->setSpacing(0);
    auto* notices = new QWidget(page_);
    notices_ = new QVBoxLayout(notices);
    notices_->setContentsMargins(0, 0, 0, 0);
    notices_->setSpacing(0);
    page_column->addWidget(notices);
    menu_host_ = new vorn_widgets::menus::hosts::ContextMenu("doc-menu", {}, page_);
    page_column->addWidget(menu_host_, 1);
    views_ = new QWidget;
    view_stack_ = new QStackedLayout(views_);
    menu_host_->add_child(views_);
    // The find bar floats over the top of the document, at its right edge.
    find_layer_ = new QWidget(views_);
    vorn_qt::ids::set_id(find_layer_, "office-find-layer");
    find_layer_->hide();
    shell_->set_page(page_);

    wire_actions();
    // Focus that falls back to the window's frame (its focused widget left) goes on to the document, so
    // typing reaches the page. Checked once the event is done, when an overlay opened by it has taken the
    // focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && (now == shell_->focus() || now == this))
            QTimer::singleShot(0, this, &DocsWindow::focus_document_from_frame);
    });
    connect(&docs, &Docs::changed, this, &DocsWindow::render);
    // Draws what Docs already holds, without waiting for a first change.
    render();
}

void DocsWindow::wire_actions() {
    // The window may be built before the set-up's key bindings, which declare these too.
    vorn_ui::commands::declare_actions();
    namespace zoom = vorn_office::zoom;
    for (auto action : {zoom::kZoomIn, zoom::kZoomOut, zoom::kActualSize}) qa::declare(action);
    QPointer<Docs> weak(docs_);
    // The result of run says whether the action was taken here. Once Docs is gone the answer is
    // false, so the action is left to others.
    auto with_docs = [this, weak](std::string_view action, std::function<bool(Docs&)> run) {
        qa::on_action(this, action, [weak, run] { return weak ? run(*weak) : false; });
    };
    // Not taken: the root view records the file command once the window has run it.
    with_docs("office::New", [](Docs& docs) {
        // Filling the slot is enough: draw_dialog() finds the new tag at the next render and makes
        // the picker.
        docs.dialog = dialog::Templates{};
        docs.notify();
        return false;
    });
    with_docs("office::Open", [](Docs& docs) {
        vorn_office::close::ask_for_path(docs, false, vorn_office::close::finish_close_panel);
        return false;
    });
    // Without a tab, Save and Save As are refused (and not recorded); Close Tab does nothing.
    using vorn_office::lok::TabAction;
    with_docs("office::Save", [](Docs& docs) {
        // The gate runs the callback only if the save is allowed. When it ran, the handler returns
        // false and the action goes on to be recorded; when refused, it returns true and the
        // action ends here. The callback writes to this local by reference, so it must run before
        // the gate call returns.
        bool ran = false;
        vorn_office::lok::gate_tab_action(docs, TabAction::Save, [&](std::uint64_t id) {
            ran = true;
            vorn_office::save::save_tab(docs, id, CloseScope::None);
        });
        return !ran;
    });
    with_docs("office::SaveAs", [](Docs& docs) {
        bool ran = false;
        vorn_office::lok::gate_tab_action(docs, TabAction::SaveAs, [&](std::uint64_t id) {
            ran = true;
            vorn_office::save::ask_save_location(docs, id, CloseScope::None);
        });
        return !ran;
    });
    with_docs("office::CloseTab", [](Docs& docs) {
        vorn_office::lok::gate_tab_action(docs, TabAction::CloseTab, [&](std::uint64_t id) {
            vorn_office::close::request_close_tab(docs, id, CloseScope::Tab);
        });
        return true;
    });
    actions::wire_doc_actions(this, *docs_);
    // A key takes the way of a click on the strip, which logs the choice and makes the tab active.
    for (const bool forward : {true, false}) {
        const auto action = forward ? kNextTab : kPreviousTab;
        qa::declare(action);
        qa::on_action(this, action, [this, forward] {
            if (!docs_) return true;
            // In a strip 7, 2, 9 with 9 active, forward wraps to 7 and the strip is asked to
            // select "7". A single active tab has no neighbour: nothing is selected, but the key
            // still counts as taken.
            if (auto id = neighbour_tab(docs_->office(), forward)) tabs_->select(std::to_string(*id));
            return true;
        });
    }
    const std::pair<std::string_view, zoom::ZoomStep> steps[] = {
        {zoom::kZoomIn, zoom::ZoomStep::In},
        {zoom::kZoomOut, zoom::ZoomStep::Out},
        {zoom::kActualSize, zoom::ZoomStep::Reset},
    };
    for (const auto& [action, step] : steps)
        with_docs(action, [step](Docs& docs) {
            // The step is captured by value because the handler outlives the local table it comes
            // from.
            zoom::zoom_active_view(docs, step);
            return true;
        });
}

// The order matters at the end: draw_document() makes the shown tab's element and sets shown_tab_,
// and both are needed to deliver held keys. The tab pointer leads into the office state, so no
// draw step may add or remove tabs while later steps still use it.
void DocsWindow::render() {
    if (!docs_) return;
    auto& office = docs_->office();
    auto* tab = vorn_office::active_tab(office);
    const QString title = window_title(office);
    shell_->set_title(title);
    if (window_) window_->setWindowTitle(title);
    draw_tabs();
    draw_panes(tab != nullptr);
    draw_status(tab);
    draw_document(tab);
    draw_overlays(tab);
    draw_modal();
    draw_dialog();
    QWidget* shown = nullptr;
    if (shown_tab_)
        if (auto it = elements_.find(*shown_tab_); it != elements_.end()) shown = it->second;
    // Kept last, since a delivered key can run a command that changes Docs and renders again;
    // nothing after this line relies on the tab pointer read above. When the open of tab 3 has
    // finished and tab 3 is active, this same render has just made its element, and the keys held
    // under 3 go there.
    type_ahead_.settle(office, shown_tab_, shown);
}

// Qt brings a key here when the focused child ignored it or when this widget has the focus itself.
// The key is filed under the id the open will have as a tab, which is how settle() matches it
// later. Accepting it stops it from travelling on to the parent widgets.
void DocsWindow::keyPressEvent(QKeyEvent* event) {
    if (docs_)
        if (auto open = shown_open(docs_->office())) {
            type_ahead_.hold(open->tab_id, *event);
            event->accept();
            return;
        }
    QWidget::keyPressEvent(event);
}

// An activated window without a focus widget would have nowhere to send its keys. Taking the focus
// here also sets off the focusChanged check, which passes it on to the active tab's document; with
// no tab yet it stays here, so keyPressEvent() can hold what is typed.
bool DocsWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && !window()->focusWidget())
        setFocus(Qt::ActiveWindowFocusReason);
    return QWidget::event(event);
}

void DocsWindow::draw_tabs() {
    const auto& office = docs_->office();
    // The office layer asks for a render at every change of a view: the strip is rebuilt only when it
    // would look different.
    auto items = tab_items(office);
    if (items != tabs_->tabs()) tabs_->set_tabs(std::move(items));
    // An open still loading that the window shows is the strip's active item.
    const auto* tab = vorn_office::find_tab(office, office.active_tab.value_or(0));
    const auto open = shown_open(office);
    // The strip names its items by decimal id, so tab 12 is "12"; parse_tab_key() takes such a key
    // back to an id in the strip's callbacks.
    auto active = tab    ? std::optional(std::to_string(tab->id))
                  : open ? std::optional(std::to_string(open->tab_id))
                         : std::nullopt;
    if (active != tabs_->active()) tabs_->set_active(std::move(active));
}

void DocsWindow::draw_panes(bool has_tab) {
    auto& docs = *docs_;
    shell_->set_left_panel(has_tab && docs.navigator_shown ? navigate::draw_navigator_pane(docs) : nullptr);
    // Stays null without a tab or when no case below matches, and the shell then gets no right
    // panel.
    QWidget* right = nullptr;
    if (has_tab) switch (docs.side_pane) {
            case SidePane::Properties:
                right = props::draw_props_pane(docs);
                break;
            case SidePane::Review:
                right = review::draw_review_pane(docs);
                break;
            case SidePane::MailMerge:
                right = merge::draw_merge_pane(docs);
                break;
        }
    shell_->set_right_panel(right);
}

// Counts and view are both optional for a tab. Each item is hidden while its value is missing, and
// the value is read only after the same test.
void DocsWindow::draw_status(const vorn_office::DocumentTab* tab) {
    state_item_->text(state_text(docs_->office()));
    count_item_->setVisible(tab && tab->counts);
    if (tab && tab->counts) count_item_->text(chrome::status_count_text(*tab->counts));
    zoom_->setVisible(tab && tab->view);
    if (tab && tab->view) vorn_office::zoom::draw_zoom_control(*docs_, *zoom_);
}

// Each tab gets its element the first time it is shown and keeps it until the tab closes. Going
// from tab 7 to tab 2 and back therefore finds the element of 7 again in the stack instead of
// building a new one.
void DocsWindow::draw_document(vorn_office::DocumentTab* tab) {
    auto& office = docs_->office();
    // Views of closed tabs go with their element.
    for (auto it = elements_.begin(); it != elements_.end();) {
        // An entry whose widget is already gone is erased as well, so a later showing of that tab
        // makes a fresh one. The widget is deleted later because this render may have been started
        // by an event it is still handling.
        if (!it->second || !vorn_office::find_tab(office, it->first)) {
            if (it->second) it->second->deleteLater();
            it = elements_.erase(it);
        } else {
            ++it;
        }
    }
    if (!tab) {
        const QString title = empty_title(office);
        // The placeholder is made anew only when its title differs from the one on screen.
        if (!empty_ || title != empty_text_) {
            if (empty_) empty_->deleteLater();
            empty_ = new vorn_widgets::feedback::EmptyState("doc-empty", IconName::FileText, title);
            view_stack_->addWidget(empty_);
            empty_text_ = title;
        }
        view_stack_->setCurrentWidget(empty_);
        // Forgetting the shown tab makes the next one count as coming forward, even if it is the
        // same tab, so it takes the focus again.
        shown_tab_.reset();
        // The engine's stop is shown with no tab too: its button is the only way to a new engine.
        draw_notices(nullptr);
        return;
    }
    draw_notices(tab);
    if (!tab->view) vorn::contract_stop("a DocumentTab has no LokView");
    auto& element = elements_[tab->id];
    if (!element) {
        element = new vorn_lok::view::ViewElement(tab->view.get());
        view_stack_->addWidget(element);
    }
    view_stack_->setCurrentWidget(element);
    // A tab coming forward takes the keyboard, so typing goes to its document.
    if (shown_tab_ != tab->id) {
        shown_tab_ = tab->id;
        // If another window of the program has the focus, it keeps it: a document that finishes
        // opening behind that window must not take its typing.
        if (window()->isActiveWindow() || !QApplication::focusWidget()) element->setFocus();
    }
}

void DocsWindow::focus_document_from_frame() {
    QWidget* focused = QApplication::focusWidget();
    // The focus is read again because this runs from a timer: a menu or dialog opened by the same
    // event may hold it by now, and then it stays there.
    if (!docs_ || (focused != shell_->focus() && focused != this)) return;
    const auto* tab = vorn_office::active_tab(docs_->office());
    if (!tab) return;
    // Looked up with find, since indexing would leave an empty entry for a tab that has not been
    // drawn yet.
    if (auto it = elements_.find(tab->id); it != elements_.end() && it->second)
        it->second->setFocus(Qt::OtherFocusReason);
}

void DocsWindow::clear_notices() {
    // takeAt() hands over the layout item but not the widget inside it, so the two are deleted
    // separately. The widget goes later, as a banner's own button may have led here.
    while (QLayoutItem* item = notices_->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    notices_key_.clear();
}

void DocsWindow::draw_notices(const vorn_office::DocumentTab* tab) {
    // The engine's stop outranks what the document itself reports.
    const QString stopped = vorn_office::lok::stopped_text(docs_->office());
    std::vector<Notice> notices;
    // The notice on the open mode is left out while the engine is stopped; the one on missing
    // fonts is shown either way.
    if (tab && stopped.isEmpty())
        if (auto mode = open_mode_notice(*tab, docs_->formats().save_formats)) notices.push_back(*mode);
    if (tab)
        if (auto fonts = fonts_notice(tab->view->shown.missing_fonts)) notices.push_back(*fonts);
    // Banners are made again only when what they say changed.
    QString key = stopped + (docs_->office().restart_asked ? "\n1" : "\n0");
    for (const auto& notice : notices) key += "\n" + QString::fromStdString(notice.id) + notice.text;
    if (key == notices_key_ && notices_->count() > 0) return;
    clear_notices();
    // Stored after clear_notices(), which empties the key.
    notices_key_ = key;
    if (auto* banner = vorn_office::lok::stopped_banner(*docs_, nullptr)) notices_->addWidget(banner);
    for (const auto& notice : notices)
        notices_->addWidget(new vorn_widgets::feedback::Banner(notice.id, notice.text, notice.kind));
}

void DocsWindow::draw_overlays(vorn_office::DocumentTab* tab) {
    vorn_office::find::draw_finder(*docs_, find_layer_);
    auto* bar = find_layer_->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // Asked relative to the layer, because plain isVisible() would be false whenever the layer
    // itself is still hidden.
    const bool find_shown = tab && bar && bar->isVisibleTo(find_layer_);
    if (find_shown) {
        // In a view 500 wide, a bar that wants 400 is placed at x = 500 - 400 - 8 = 92. One that
        // wants 600 is cut to 500 - 16 = 484 and starts at x = 8.
        const QSize size = bar->sizeHint().boundedTo(views_->size() - QSize(2 * kFindMargin, 0));
        find_layer_->setGeometry(views_->width() - size.width() - kFindMargin, kFindMargin, size.width(),
                                 size.height());
        bar->setGeometry(QRect(QPoint(0, 0), size));
        find_layer_->show();
        // Raised at every render, since a page added to the stack later would otherwise lie over
        // the bar.
        find_layer_->raise();
    } else {
        find_layer_->hide();
    }
    if (const auto* offered = vorn_office::menu::menu_to_draw(*docs_)) {
        const auto& slot = docs_->offered_menu();
        // Entries are set before the request, so the menu is asked for with those of this click.
        menu_host_->set_entries(menu::spelling_menu(*docs_, offered->menu, offered->click));
        menu_host_->request(slot.generation, QPointF(offered->anchor.x, offered->anchor.y));
    }
}

void DocsWindow::draw_modal() {
    const auto& slot = docs_->office().dialog;
    // Identifies the question on screen by its kind and its tab, so two different questions about
    // tab 7 have different keys. An empty slot leaves it unset.
    std::optional<std::pair<std::size_t, std::uint64_t>> key;
    std::visit(
        [&key, &slot](const auto& modal) {
            using T = std::decay_t<decltype(modal)>;
            if constexpr (std::is_same_v<T, vorn_office::dialogs::Password>)
                // Each prompt has its own input, so a prompt after a wrong password is drawn anew.
                key = std::pair(slot.index(), reinterpret_cast<std::uintptr_t>(modal.input.get()));
            else if constexpr (!std::is_same_v<T, std::monostate>)
                key = std::pair(slot.index(), modal.tab_id);
        },
        slot);
    // An unchanged key is enough only while the widget still exists or no question is due. If the
    // widget has gone but the question stands, it is made again.
    if (key == modal_key_ && (modal_ || !key)) return;
    if (modal_) modal_->deleteLater();
    modal_key_ = key;
    modal_ = key ? open_office_modal(*docs_, this) : nullptr;
    // A question may come while another window of the program is in front (Ctrl+Q from the settings); it
    // is asked where it can be seen and answered.
    if (modal_) {
        window()->raise();
        window()->activateWindow();
    }
}

void DocsWindow::draw_dialog() {
    const auto tag = dialog_tag(docs_->dialog);
    // The output dialog belongs to a tab that exists, with a page count its page inputs can hold.
    std::uint32_t page_count = 0;
    // These checks come before the early return below, so they hold at every render while the
    // dialog is open, not just when it is made. The page count itself reaches the widget only at
    // its creation.
    if (const auto* output = std::get_if<dialog::Output>(&docs_->dialog)) {
        const auto* tab = vorn_office::find_tab(docs_->office(), output->tab);
        if (!tab || !tab->view) vorn::contract_stop("a modal keeps its tab");
        if (tab->view->pages.size() > std::numeric_limits<std::uint32_t>::max())
            vorn::contract_stop("a page count");
        page_count = static_cast<std::uint32_t>(tab->view->pages.size());
    }
    // A dialog keeps its widget while the slot holds it; its edits live in the slot.
    if (tag == dialog_drawn_) return;
    // Reached only when the tag changed, so the old widget never matches the slot any more.
    if (dialog_widget_) dialog_widget_->deleteLater();
    dialog_drawn_ = tag;
    // Whatever has no branch of its own goes to insert_dialog_view(), so a new kind of dialog
    // lands there unless a branch is added.
    if (std::holds_alternative<dialog::Templates>(docs_->dialog))
        dialog_widget_ = templates::template_picker(*docs_, this);
    else if (std::holds_alternative<dialog::Output>(docs_->dialog))
        dialog_widget_ = output::render_output_dialog(*docs_, page_count, this);
    else
        dialog_widget_ = insert::insert_dialog_view(*docs_, this);
}

}  // namespace vorn_doc::docs
