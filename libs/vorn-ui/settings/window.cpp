/*
 * Draws the settings window from current state and decides when its widgets are rebuilt. Changes
 * of the store, the autosave state or the finished theme go through `render`, which queues one
 * `render_now`. That replaces the banners, builds a new layout if the language changed, and then
 * refreshes or rebuilds the open section. The input frames belong to the window between sections,
 * so they must be taken back before any section or layout holding them is deleted. Closing the
 * window commits the focused field and then deletes the view.
 */
#include "vorn-ui/settings/window.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>

#include "vorn-base/contract.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-platform/user.hpp"
#include "vorn-qt/actions.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-ui/settings/apply.hpp"
#include "vorn-ui/settings/autosave.hpp"
#include "vorn-ui/settings/mod.hpp"
#include "vorn-widgets/buttons/segmented.hpp"
#include "vorn-widgets/feedback/messages.hpp"
#include "vorn-widgets/forms/input.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/settings/section.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_ui::settings::window {

namespace {

constexpr std::string_view kWindowTarget = "vorn_ui::settings::window";

using vorn_widgets::feedback::Banner;
using vorn_widgets::feedback::MessageKind;
using vorn_widgets::primitives::IconName;
using TextInputEvent = vorn_widgets::forms::text::TextInputEvent;

// The view deletes itself on close, and the QPointer then turns null, so no caller has to reset
// it.
QPointer<SettingsView>& the_window() {
    static QPointer<SettingsView> w;
    return w;
}

// Relies on the numeric order of AppKind: values 0 to 3 get the Documents section, so reordering
// the kinds changes who sees it.
bool lists_documents(vorn::AppKind app) { return static_cast<std::uint8_t>(app) <= 3; }

// The path of named widgets from below `root` down to `w`, for finding its like after a rebuild.
std::string id_path(const QWidget* root, const QWidget* w) {
    // Unnamed widgets are skipped: "a", then an unnamed box, then "b" gives "a/b". If `w` has no
    // name, the path ends at its nearest named ancestor, and it is empty if there is none.
    QStringList names;
    for (const QWidget* at = w; at && at != root; at = at->parentWidget())
        if (!at->objectName().isEmpty()) names.prepend(at->objectName());
    return names.join(QLatin1Char('/')).toStdString();
}

}  // namespace

SettingsView::SettingsView(vorn::AppKind app_kind) : app(app_kind) {
    vorn_qt::ids::set_id(this, "settings-window");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tx("settings.title"));
    setMinimumSize(640, 420);
    resize(720, 520);

    // The author field: the account's name as the placeholder, the stored author as its text.
    author_field = new vorn_widgets::forms::text::TextInput;
    author_field->set_label(tx("settings.author").toStdString());
    if (auto name = vorn_platform::user::full_user_name())
        author_field->set_placeholder(*name);
    else
        vorn_platform::logging::warn(kWindowTarget, "settings: no account name: {}", name.error().message);
    committed_author = current_settings().shared.author;
    // Filled before `input_event` is connected, so the stored author cannot arrive here as an
    // edit.
    author_field->set_text(committed_author);
    author_frame_ = new vorn_widgets::forms::Input(author_field, this);
    vorn_qt::ids::set_id(author_frame_, "settings-author");
    author_frame_->hide();
    connect(author_field, &vorn_widgets::forms::text::TextInput::input_event, this, [this](TextInputEvent e) {
        if (e == TextInputEvent::Submitted || e == TextInputEvent::Blurred) author_input();
    });
    connect(&store(), &Store::shared_changed, this, &SettingsView::follow_shared_author);
    connect(&store(), &Store::changed, this, &SettingsView::render);
    connect(&autosave::autosave(), &autosave::Autosave::changed, this, &SettingsView::render);
    // Rows take some colours when they are built: a finished change of appearance builds the section again.
    // Steps of the transition only repaint.
    connect(&vorn_widgets::theme::Theme::global(), &vorn_widgets::theme::Theme::changed, this, [this] {
        const auto& theme = vorn_widgets::theme::Theme::global();
        if (!(theme.palette == theme.resolve(theme.mode))) return;
        // Without this an open Documents or Git section would count as built and only be
        // refreshed, keeping its old colours.
        built_section_.clear();
        render();
    });

    // Must come before the first draw, because `section_ids` lists Git only when the field exists.
    if (app == vorn::AppKind::Tree) make_git_field();

    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(24, 20, 24, 20);
    column_->setSpacing(12);
    setFocusPolicy(Qt::StrongFocus);
    render_now();
}

SettingsView::~SettingsView() {
    // The fields lose focus while the window's children are deleted; that is no commit of a view that is
    // gone.
    author_field->disconnect(this);
    if (git_field) git_field->disconnect(this);
}

// `render_now` takes titles, icons and display order from its own table and uses these ids only as
// a filter, so a new section needs an entry in both, and a branch in `build_section`.
std::vector<QString> SettingsView::section_ids() const {
    std::vector<QString> ids{QStringLiteral("general")};
    if (lists_documents(app)) ids.emplace_back(QStringLiteral("documents"));
    if (git_field) ids.emplace_back(QStringLiteral("git"));
    ids.emplace_back(QStringLiteral("storage"));
    ids.emplace_back(QStringLiteral("diagnostics"));
    return ids;
}

// Selecting Diagnostics or Storage starts a fresh load each time, ahead of the draw. The id is not
// checked here: an unknown one ends up showing the General section.
void SettingsView::select_section(const QString& id) {
    if (id == QStringLiteral("diagnostics")) load_diagnostics();
    if (id == QStringLiteral("storage")) refresh_storage();
    open_section = id;
    render();
}

void SettingsView::render() {
    if (render_queued_) return;
    render_queued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct `render_now` may have run since this was queued. It cleared the flag, and
            // this call then has nothing left to do.
            if (render_queued_) render_now();
        },
        Qt::QueuedConnection);
}

void SettingsView::render_now() {
    // Cleared first, so that a `render` asked for while drawing queues another pass instead of
    // being dropped.
    render_queued_ = false;
    // The banners of the store's problems, above the layout on every section.
    delete banners_;
    banners_ = build_banners();
    column_->insertWidget(0, banners_);

    std::vector<vorn_widgets::settings::section::SectionEntry> entries;
    struct Listed {
        const char* id;
        const char* key;
        IconName icon;
    };
    static constexpr Listed all[] = {
        {"general", "settings.general", IconName::Settings},
        {"documents", "settings.documents", IconName::FileText},
        {"git", "settings.git", IconName::GitBranch},
        {"storage", "settings.storage", IconName::HardDrive},
        {"diagnostics", "settings.diagnostics", IconName::Bug},
    };
    const auto ids = section_ids();
    for (const auto& s : all)
        if (std::find(ids.begin(), ids.end(), QLatin1String(s.id)) != ids.end())
            entries.push_back({QLatin1String(s.id), tx(s.key), s.icon});
    // The translated title of General stands for the language: when it differs from the last
    // build's, the list's titles are out of date.
    if (!layout_ || shown_language_ != tx("settings.general")) {
        // The list changes only with the language; a new layout keeps nothing of the old one.
        auto* fresh = new vorn_widgets::settings::section::SettingsLayout(
            "settings", std::move(entries), std::nullopt, [this](const QString& id) { select_section(id); },
            nullptr);
        // The old layout deletes its children, so a frame still inside it would go too and leave
        // its pointer dangling.
        take_fields();
        delete layout_;
        layout_ = fresh;
        column_->addWidget(layout_, 1);
        // The new layout holds no section yet, so the build branch below has to run.
        built_section_.clear();
        shown_language_ = tx("settings.general");
    }

    const bool keeps_fields =
        open_section == QStringLiteral("documents") || open_section == QStringLiteral("git");
    if (built_section_ == open_section && keeps_fields) {
        refresh_kept_section();
    } else {
        // Focus inside the old content moves to its like in the new one.
        QWidget* focus = QApplication::focusWidget();
        std::string focus_path;
        // The path is noted before `take_fields`, since hiding a focused frame takes its focus
        // away. Focus outside the content, such as in the section list, gives an empty path and is
        // left alone.
        if (focus && layout_->content_column()->isAncestorOf(focus))
            focus_path = id_path(layout_->content_column(), focus);
        take_fields();
        layout_->set_current(open_section, build_section());
        built_section_ = open_section;
        if (!focus_path.empty())
            if (QWidget* like = vorn_qt::ids::find(layout_->content_column(), focus_path))
                like->setFocus(Qt::OtherFocusReason);
    }
    // The open question is kept in `clear_asked`, not in a widget, so it outlasts the rebuild of
    // the section.
    if (clear_asked) show_clear_dialog();
    update();
}

void SettingsView::take_fields() {
    // The kept fields outlive the section that shows them.
    for (QWidget* frame : {static_cast<QWidget*>(author_frame_), static_cast<QWidget*>(git_frame_)}) {
        // The Git frame is null in apps without that field. A frame already owned by the window is
        // in no section and needs no move.
        if (!frame || frame->parentWidget() == this) continue;
        // An explicit hide lasts through reparenting, so the section that takes the frame next has
        // to show it again.
        frame->hide();
        frame->setParent(this);
    }
}

QWidget* SettingsView::build_banners() {
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    const Current& c = current_settings();
    auto add = [&](const std::string& id, QString text) {
        col->addWidget(new Banner(id, std::move(text), MessageKind::Danger));
    };
    if (c.shared_problem)
        add("settings-unreadable", tx("settings.unreadable", {{"error", *c.shared_problem}}));
    for (const auto& [part, text] : c.unreadable)
        add("settings-app-unreadable-" + part, tx("settings.app_unreadable", {{"error", text}}));
    for (const auto& [part, text] : c.unsaved)
        add("settings-unsaved-" + part, tx("settings.unsaved", {{"error", text}}));
    // A layout gives a hidden widget neither room nor spacing, so without problems no gap is left
    // above the section.
    box->setVisible(col->count() > 0);
    return box;
}

QWidget* SettingsView::build_section() {
    if (open_section == QStringLiteral("git")) {
        // `section_ids` never lists Git without its field, so getting here without one means the
        // id was set by code, not picked from the list.
        if (!git_field) vorn::contract_stop("the git section is VornTree's");
        return git_section();
    }
    if (open_section == QStringLiteral("storage")) return storage_section();
    if (open_section == QStringLiteral("documents")) return documents_section();
    if (open_section == QStringLiteral("diagnostics")) return diagnostics_section();
    return general_section();
}

// The destructor disconnects the fields, so text not committed here would be lost with the view.
void SettingsView::closeEvent(QCloseEvent* event) {
    // Closing leaves the focused field as focus loss would: what it holds is committed.
    if (author_field->hasFocus()) author_input();
    if (git_field && git_field->hasFocus()) commit_git_path();
    QWidget::closeEvent(event);
}

void SettingsView::keyPressEvent(QKeyEvent* event) {
    // Escape with a modifier is left to the base class. Plain Escape goes through `close`, so the
    // focused field is committed as with any other close.
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier)
        return QWidget::keyPressEvent(event);
    close();
}

void SettingsView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The colour is read at each paint rather than stored, so a repaint is enough to show the
    // current step of a theme transition.
    p.fillRect(rect(), vorn_widgets::theme::Theme::global().palette.bg.qcolor());
}

void fit_segments(vorn_widgets::buttons::SegmentedControl* control) {
    int widest = 0, sum = 0, n = 0;
    for (QWidget* b : control->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^segment\\[")))) {
        widest = std::max(widest, b->sizeHint().width());
        sum += b->sizeHint().width();
        ++n;
    }
    // Keeps whatever width the control needs beyond its segments. With segments of 40, 60 and 50
    // and a hint of 160, 10 lies outside them, so the minimum becomes 160 - 150 + 3 * 60 = 190.
    // With no segments found it is the plain hint.
    control->setMinimumWidth(control->sizeHint().width() - sum + n * widest);
}

void open_settings_window(vorn::AppKind app) {
    // An open window is reused as it is: `app` is ignored and the section last chosen stays open.
    if (SettingsView* open = the_window()) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    follow_shared_settings();
    auto* view = new SettingsView(app);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = view->frameGeometry();
        // Centred in the area left free by panels: a 720 by 520 window in 1920 by 1040 at the
        // origin lands at (600, 260). With no screen the position is left to the platform.
        frame.moveCenter(screen->availableGeometry().center());
        view->move(frame.topLeft());
    }
    view->show();
    // Focus goes to the window itself, so no text field starts with it and Escape reaches
    // `keyPressEvent` directly.
    view->setFocus(Qt::OtherFocusReason);
    the_window() = view;
}

void handle_open_settings(QWidget* main_window, vorn::AppKind app) {
    // The static runs its initialiser once per process, so further main windows add only their own
    // handler and do not declare or bind the action again.
    static const bool bound = [] {
        vorn_qt::actions::declare("office::OpenSettings");
        vorn_qt::actions::keymap().bind("secondary-,", "office::OpenSettings");
        return true;
    }();
    (void)bound;
    vorn_qt::actions::on_action(main_window, "office::OpenSettings", [app] {
        open_settings_window(app);
        return true;
    });
}

SettingsView* settings_window() { return the_window(); }

}  // namespace vorn_ui::settings::window
