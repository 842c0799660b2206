/*
 * Draws the document's side pane and decides when the keyboard goes back to the page. Changes
 * announced by props_ start a one-shot timer, so a burst of them ends in one render(), which
 * rebuilds the sections if their choice or the language changed, runs their refreshers and then
 * opens or removes the new-style dialog. Commands that ran, Escape and Enter lead to
 * keyboard_home(), which asks the view to take the focus unless it has already moved elsewhere.
 * bind() supplies the view; without one the keyboard stays where it is.
 */
#include "vorn-doc/props/layout.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "vorn-doc/insert/insert_dialogs.hpp"
#include "vorn-doc/props/section.hpp"
#include "vorn-office/panel/command_widgets.hpp"
#include "vorn-qt/actions.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/data_display/records.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/layout/scroll.hpp"
#include "vorn-widgets/overlays/dialogs.hpp"

namespace vorn_doc::props {

namespace records = vorn_widgets::data_display::records;
namespace i18n = vorn_widgets::i18n;
using vorn_widgets::overlays::PromptDialog;

namespace {
constexpr std::string_view kEnter = "vorn_input::Enter";
}  // namespace

// A selected graphic replaces the other sections altogether, but only while a view is bound. The
// table section comes first and needs the exact text "enabled", so an unknown state counts as no
// table.
std::vector<Section> chosen_sections(bool bound, bool graphic_selected,
                                     const std::optional<std::string>& delete_table) {
    if (bound && graphic_selected) return {Section::Image};
    std::vector<Section> sections;
    if (delete_table == "enabled") sections.push_back(Section::Table);
    sections.insert(sections.end(), {Section::Text, Section::Paragraph, Section::Style, Section::Page});
    return sections;
}

// The name is compared after trimming and with its case: " Heading 1 " is refused when "Heading 1"
// exists, "heading 1" is not. No value means that the name may be used.
std::optional<std::string_view> new_style_refusal(std::string_view typed,
                                                  const std::vector<std::string>& taken) {
    const std::string name = insert::trimmed(typed);
    if (name.empty()) return "doc.style.empty";
    for (const auto& existing : taken)
        if (existing == name) return "doc.style.taken";
    return std::nullopt;
}

// "1" is the character family; other codes fall to the paragraph styles.
const std::vector<std::string>& family_styles(const Props& props, std::string_view family) {
    return family == "1" ? props.styles().character : props.styles().paragraph;
}

bool new_style_dialog_shown(const Props& props) { return props.new_style_family && props.bound(); }

// The name is trimmed just as new_style_refusal() trims it, so the style is created under the name
// that was checked. The pending family is not cleared here; the dialog's close callback does that.
void submit_new_style(Props& props, const std::string& family, std::string_view typed) {
    // Stale first: the lists are read again once the view has run the creation.
    props.style_created();
    props.run("style.new", {insert::trimmed(typed), family});
    Q_EMIT props.changed();
}

// The layout makes the lines children of the stack, which itself has no parent until the caller
// places it.
QWidget* stacked_lines(std::initializer_list<QWidget*> lines) {
    auto* stack = new QWidget();
    auto* column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (QWidget* line : lines) column->addWidget(line);
    return stack;
}

// `reason` must not be null, since a std::string is built from it.
vorn_office::panel::CommandButton* command_button(Props& props, const char* id, const char* label,
                                                  const char* reason) {
    return new vorn_office::panel::CommandButton(props, id, label, std::string(reason));
}

PropsPane::PropsPane(docs::Docs& docs, QWidget* parent)
    : QWidget(parent), docs_(docs), props_(docs.office().worker) {
    vorn_qt::ids::set_id(this, "doc-props-pane");
    grid_ = new records::PropertyGrid("doc-props");
    auto* scroll = new vorn_widgets::layout::scroll::ScrollArea(
        "doc-props-scroll", grid_, vorn_widgets::layout::scroll::Axes::Vertical, this);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(scroll);
    // A change comes with every key's input and state: the pane is drawn a frame after the first, so that
    // it does not hold back the key's tiles, once for all of them.
    render_soon_ = new QTimer(this);
    render_soon_->setSingleShot(true);
    render_soon_->setInterval(vorn_office::OfficeHost::kRedrawWait);
    connect(render_soon_, &QTimer::timeout, this, [this] { render(); });
    connect(&props_, &Props::changed, this, [this] {
        // A running timer is left alone: restarting it would let steady typing put off the drawing
        // again and again.
        if (!render_soon_->isActive()) render_soon_->start();
    });
    // false, because the command may come from elsewhere while someone is typing in a field of the
    // pane, and that field then keeps the keyboard.
    connect(&props_, &Props::ran, this, [this] { keyboard_home_later(false); });
    // On the application, so that keys are seen before the control gets them; eventFilter()
    // therefore has to dismiss unrelated events quickly.
    qApp->installEventFilter(this);
    // Enter finishes the field that has it (it commits first), then the page takes the keyboard.
    namespace qa = vorn_qt::actions;
    if (!qa::is_declared(kEnter)) qa::declare(kEnter);
    qa::on_action(
        this, kEnter,
        [this] {
            // Neither branch moves the focus at once, as the field has yet to commit. Inside
            // finish_with_key() a flag is enough, because that method goes home as soon as the key
            // is handled.
            if (finishing_)
                home_after_key_ = true;
            else
                keyboard_home_later(true);
            return false;
        },
        qa::Phase::Capture);
}

// finishing_ lets the key that finish_with_key() sends again pass through. The widget check comes
// before the cast, since key events also reach objects that are not widgets.
bool PropsPane::eventFilter(QObject* watched, QEvent* event) {
    // Escape leaves the pane, whether a control used it (a list it closed) or not; Enter once a field took
    // it. Seen at the key's first receiver, the focused widget.
    if (finishing_ || event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Escape && key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    auto* widget = static_cast<QWidget*>(watched);
    // An ignored key travels on to the parent widgets and would be seen here again for each;
    // comparing with the focused widget takes it once. The pane itself does not count as its own
    // ancestor.
    if (widget != widget->window()->focusWidget() || !isAncestorOf(widget)) return false;
    return finish_with_key(widget, static_cast<QKeyEvent*>(event));
}

// Delivers the key at once and returns true, so that the original delivery stops and the control
// gets it a single time. Escape asks for the way home beforehand; for Enter the action handler
// sets the flag while the key is being handled.
bool PropsPane::finish_with_key(QWidget* control, QKeyEvent* key) {
    // A later turn of the event loop would come after keys already queued behind this one, and those
    // would go to the control.
    QPointer<PropsPane> self(this);
    finishing_ = true;
    home_after_key_ = key->key() == Qt::Key_Escape;
    QApplication::sendEvent(control, key);
    // Handling the key may have deleted the pane, and then no member may be touched.
    if (!self) return true;
    finishing_ = false;
    // The exchange clears the flag, so it cannot carry over to the next key.
    if (std::exchange(home_after_key_, false)) keyboard_home(true);
    return true;
}

void PropsPane::keyboard_home_later(bool field_done) {
    QTimer::singleShot(0, this, [this, field_done] { keyboard_home(field_done); });
}

// `field_done` tells whether a field has finished with its input. If not, a focus inside a text
// input stays, and the parents are walked because the focused widget may be a part within it.
void PropsPane::keyboard_home(bool field_done) {
    if (!view_) return;
    QWidget* focus = QApplication::focusWidget();
    if (!focus) focus = window()->focusWidget();
    // The keyboard went on elsewhere (the page, a dialog, the find bar): it stays there.
    if (focus && !isAncestorOf(focus)) return;
    if (!field_done)
        for (QWidget* w = focus; w && w != this; w = w->parentWidget())
            if (dynamic_cast<vorn_widgets::forms::text::TextInput*>(w)) return;
    Q_EMIT view_->focus_requested();
}

// The view is borrowed from the tab, so another bind() has to come before that view goes away. A
// tab without a view counts as no tab.
void PropsPane::bind(vorn_office::DocumentTab* tab) {
    if (tab && tab->view) {
        view_ = tab->view.get();
        props_.refresh_lists(Props::ActiveView{tab->view.get(), tab->view->handle()});
    } else {
        view_ = nullptr;
        props_.refresh_lists(std::nullopt);
    }
}

bool PropsPane::graphic_selected() const { return view_ && view_->graphic_selection.has_value(); }

void PropsPane::render() {
    // A refresher or the dialog may announce a change while the pane draws: that change is drawn already.
    if (rendering_) return;
    rendering_ = true;
    // This drawing covers whatever the timer was waiting for.
    render_soon_->stop();
    auto sections = chosen_sections(props_.bound(), graphic_selected(), props_.state(".uno:DeleteTable"));
    // Labels are translated when the sections are built, so one translated heading is kept to
    // notice a change of language.
    if (sections != shown_ || i18n::tr("doc.props.text") != built_language_) {
        shown_ = std::move(sections);
        build_sections();
    }
    for (const auto& refresh : refreshers_) refresh();
    render_dialog();
    rendering_ = false;
}

void PropsPane::build_sections() {
    std::vector<records::PropertyGroup> groups;
    // The old refreshers belong to the previous sections' widgets and must not run once those are
    // replaced.
    refreshers_.clear();
    SectionContext c{docs_, props_, groups, refreshers_};
    for (const Section s : shown_) switch (s) {
            case Section::Text:
                add_text_section(c);
                break;
            case Section::Paragraph:
                add_paragraph_section(c);
                break;
            case Section::Style:
                add_style_section(c);
                break;
            case Section::Table:
                add_table_section(c);
                break;
            case Section::Page:
                add_page_section(c);
                break;
            case Section::Image:
                add_image_section(c);
                break;
        }
    grid_->set_groups(std::move(groups));
    built_language_ = i18n::tr("doc.props.text");
}

// Brings the dialog in line with the pending family. An open dialog is kept as it is, so a redraw
// does not lose the name being typed.
void PropsPane::render_dialog() {
    if (!new_style_dialog_shown(props_)) {
        if (dialog_) {
            // Cancel or submit has closed it already; a lost view has not.
            if (!dialog_->closed()) dialog_->close_dialog();
            dialog_->deleteLater();
            dialog_ = nullptr;
        }
        return;
    }
    if (dialog_) return;
    // A copy, because closing resets the pending family and the submit handler still needs it
    // afterwards.
    const std::string family = *props_.new_style_family;
    style_name_ = new vorn_widgets::forms::text::TextInput();
    vorn_qt::ids::set_id(style_name_, "doc-style-name");
    auto* dialog = new PromptDialog(
        "doc-style-new", i18n::tr(family == "1" ? "doc.style.new_character" : "doc.style.new_paragraph"),
        style_name_,
        [this] {
            // Cancel, dismiss, or the submit that closes it first.
            if (!props_.new_style_family) return;
            props_.new_style_family.reset();
            Q_EMIT props_.changed();
        },
        this);
    dialog->set_detail(i18n::tr("doc.style.name"));
    dialog->set_submit_label(i18n::tr("doc.style.create"));
    // No value accepts the name. The list is looked up at each check, so styles that arrive while
    // the dialog is open count too.
    dialog->set_validator([this, family](const QString& text) -> std::optional<QString> {
        if (auto refusal = new_style_refusal(text.toStdString(), family_styles(props_, family)))
            return i18n::tr(*refusal);
        return std::nullopt;
    });
    dialog->set_on_submit(
        [this, family](const QString& text) { submit_new_style(props_, family, text.toStdString()); });
    dialog_ = dialog;
    dialog->open();
}

}  // namespace vorn_doc::props
