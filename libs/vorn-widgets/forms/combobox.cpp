/*
 * Keeps an editable field, a filtered option list and the owner's value in step through one
 * function, `refresh`. Text events, new options or values, key actions and picks each set a few
 * flags and then call it; it recomputes the field text, the filtered rows, the open flag and the
 * active row, and hands the result to `sync_list`. The owner's value is never changed here: a pick
 * writes the label, emits `changed` and waits for `set_value`. `refreshing_` marks the writes made
 * by this code, so that the input's own events do not start a nested refresh.
 */
#include "vorn-widgets/forms/combobox.hpp"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/actions.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/forms/input.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::forms {

namespace {

constexpr const char* combobox_target = "vorn_widgets::forms::combobox";

QString text_of(const text::TextInput* input) { return QString::fromStdString(input->text()); }

std::string debug_id(const QWidget* w) { return vorn_qt::ids::debug_id(w).toStdString(); }

// A combo box to assistive technology: its value is the field's text, and it reads as expanded while the
// list is open.
class ComboboxAccessible : public QAccessibleWidget {
  public:
    // Takes a `Combobox` and nothing else, which is what makes the `static_cast` on `widget()`
    // below valid.
    explicit ComboboxAccessible(Combobox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return text_of(static_cast<Combobox*>(widget())->text_input());
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = static_cast<Combobox*>(widget())->open();
        return s;
    }
};

// Returning null for other objects lets Qt go on to its remaining factories.
QAccessibleInterface* accessible_factory(const QString&, QObject* object) {
    if (auto* box = qobject_cast<Combobox*>(object)) return new ComboboxAccessible(box);
    return nullptr;
}

}  // namespace

std::vector<SelectOption> filter_options(const std::vector<SelectOption>& options, const QString& text) {
    // Only the query is trimmed, so blanks inside it still count: "  COUR " becomes "cour" and
    // finds "Courier New". Disabled options pass the filter like the others; `pick` is what
    // refuses them.
    const QString query = text.trimmed().toLower();
    std::vector<SelectOption> out;
    for (const auto& o : options)
        if (query.isEmpty() || o.label.toLower().contains(query) ||
            (o.detail && o.detail->toLower().contains(query)))
            out.push_back(o);
    return out;
}

Combobox::Combobox(std::string_view id, text::TextInput* input, QWidget* parent)
    : QWidget(parent), input_(input), field_(new Input(input, this)) {
    vorn_qt::ids::set_id(this, id);
    // The function-local static registers the factory once per process, when the first combobox is
    // built.
    static const bool described = [] {
        QAccessible::installFactory(accessible_factory);
        return true;
    }();
    (void)described;
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(field_);
    auto* chevron = new primitives::Icon(primitives::IconName::ChevronsUpDown);
    chevron->set_size(primitives::IconSize::Small);
    field_->set_suffix(chevron);
    field_->set_size(buttons::Size::Small);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // `on_blur` runs first so that the refresh after it already sees the restored text. Without
    // the `refreshing_` test, a `set_text` made inside `refresh` could re-enter it halfway
    // through.
    connect(input_, &text::TextInput::input_event, this, [this](text::TextInputEvent e) {
        if (e == text::TextInputEvent::Blurred) on_blur();
        if (!refreshing_) refresh();
    });
    connect(&theme::Theme::global(), &theme::Theme::changed, this,
            [chevron] { chevron->set_color(theme::Theme::global().palette.fg_subtle); });
    // The connection only covers later theme changes, so the first colour is set by hand.
    chevron->set_color(theme::Theme::global().palette.fg_subtle);

    // Capture phase: the list's keys are seen before the input moves its caret or submits.
    using vorn_qt::actions::Phase;
    // A handler returns true to consume the key and false to let it through, so a closed list
    // leaves Up and Enter to the input.
    vorn_qt::actions::on_action(
        this, "vorn_input::Up",
        [this] {
            if (!open_) return false;
            move_highlight("up");
            return true;
        },
        Phase::Capture);
    vorn_qt::actions::on_action(
        this, "vorn_input::Down",
        [this] {
            if (open_) {
                move_highlight("down");
                return true;
            }
            // The list is closed either because it was dismissed by a pick or Escape, which Down
            // undoes, or for another reason such as no match, where the key belongs to the input.
            if (!chosen_) return false;
            chosen_ = false;
            refresh();
            return true;
        },
        Phase::Capture);
    vorn_qt::actions::on_action(
        this, "vorn_input::Enter",
        [this] {
            if (!open_) return false;
            pick(active_);
            return true;
        },
        Phase::Capture);
    refresh();
}

// The input is a descendant widget and is destroyed by the `QWidget` base after this class's
// members are gone; an event it sent then would run the lambda on dead state.
Combobox::~Combobox() { input_->disconnect(this); }

// The panes set every field's choices and value again at each refresh: only a change draws the field again.
void Combobox::set_options(std::vector<SelectOption> options) {
    if (options == options_) return;
    options_ = std::move(options);
    refresh();
    // `refresh` reports changed rows only by value and label. The forced true also covers a
    // changed detail or disabled flag, and in `set_value` a moved check mark.
    sync_list(true);
}

void Combobox::set_value(std::optional<QString> value) {
    if (value == value_) return;
    value_ = std::move(value);
    refresh();
    sync_list(true);
}

void Combobox::set_free_text(bool free_text) {
    free_text_ = free_text;
    refresh();
}

void Combobox::set_size(buttons::Size size) { field_->set_size(size); }

// The pointer refers into `options_` and is valid only until the options are replaced. With
// duplicate values the first one wins.
const SelectOption* Combobox::current() const {
    if (!value_) return nullptr;
    for (const auto& o : options_)
        if (o.value == *value_) return &o;
    return nullptr;
}

bool Combobox::focused() const { return input_->focused(); }

void Combobox::refresh() {
    refreshing_ = true;
    const SelectOption* cur = current();
    const std::optional<QString> label = cur ? std::optional(cur->label) : std::nullopt;

    // A new value from the owner: show its label, but never over the user's typing.
    if (!last_value_ || *last_value_ != value_) {
        // Recorded even when focus prevents the write below, so a later refresh does not treat the
        // value as new; `on_blur` shows it through `shown_` unless free text is allowed.
        last_value_ = value_;
        // Three cases: a matching option gives its label; no match with free text gives none,
        // which leaves the field alone; no match otherwise gives an empty string, which clears it.
        const std::optional<QString> to_show = label        ? label
                                               : free_text_ ? std::nullopt
                                                            : std::optional(QString());
        if (to_show && !focused() && text_of(input_) != *to_show) {
            vorn_platform::logging::info(combobox_target, "combobox {}: shows {}", debug_id(this),
                                         to_show->toStdString());
            input_->set_text(to_show->toStdString());
        }
    }

    // Any change of the text that did not come from a pick makes the list eligible to open again.
    const QString typed = text_of(input_);
    // What `on_blur` restores; none under free text, so that nothing is put back.
    shown_ = free_text_ ? std::nullopt : std::optional(label.value_or(QString()));
    if (text_ != typed) {
        text_ = typed;
        chosen_ = false;
    }

    // A field that shows the current choice lists every option.
    const QString query = label && typed == *label ? QString() : typed;
    // With the value and text both "Arial", the query is empty and "Courier New" is listed too;
    // filtering by the text would hide the other choices.
    auto filtered = filter_options(options_, query);
    const bool rows_changed =
        filtered.size() != filtered_.size() ||
        !std::equal(filtered.begin(), filtered.end(), filtered_.begin(),
                    [](const auto& a, const auto& b) { return a.value == b.value && a.label == b.label; });
    filtered_ = std::move(filtered);

    // An open list therefore has at least one row, which the Enter handler relies on when it picks
    // `active_`.
    const bool want_open = focused() && !chosen_ && !filtered_.empty();
    if (open_ != want_open) {
        open_ = want_open;
        // Done only at the moment of opening; repeating it at each refresh would pull the
        // highlight back after every arrow key.
        if (open_ && value_)
            for (std::size_t i = 0; i < filtered_.size(); ++i)
                if (!filtered_[i].disabled && filtered_[i].value == *value_) {
                    highlighted_ = i;
                    break;
                }
    }

    // The active row: the highlight when it is a visible enabled option, else the first enabled one.
    const auto enabled = [this](std::size_t i) { return i < filtered_.size() && !filtered_[i].disabled; };
    if (enabled(highlighted_)) {
        active_ = highlighted_;
    } else {
        // With no enabled row the last one becomes active, or 0 when there are none. Enter on it
        // is harmless because `pick` ignores disabled options.
        active_ = filtered_.empty() ? 0 : filtered_.size() - 1;
        for (std::size_t i = 0; i < filtered_.size(); ++i)
            if (enabled(i)) {
                active_ = i;
                break;
            }
    }
    refreshing_ = false;
    sync_list(rows_changed);
}

// For example, with the choice "Arial" and the typed text "xyz", `shown_` is "Arial" and replaces
// the text. The caller's refresh then closes the list, as the focus is gone.
void Combobox::on_blur() {
    chosen_ = false;
    if (shown_ && *shown_ != text_of(input_)) {
        vorn_platform::logging::info(combobox_target, "combobox: kept {}", shown_->toStdString());
        refreshing_ = true;
        input_->set_text(shown_->toStdString());
        refreshing_ = false;
    }
}

void Combobox::move_highlight(std::string_view key) {
    // Steps from `active_`, not `highlighted_`, which may point at a row that the filter has
    // removed. When there is no step to take, the highlight stays.
    if (auto step = option_step(key, filtered_, active_)) highlighted_ = *step;
    refresh();
}

void Combobox::pick(std::size_t index) {
    // Copied because `refresh` replaces `filtered_`, and a handler of `changed` may replace the
    // options. An index outside the visible list throws.
    const SelectOption option = filtered_.at(index);
    if (option.disabled) return;
    vorn_platform::logging::info(combobox_target, "combobox {}: {}", debug_id(this),
                                 option.value.toStdString());
    refreshing_ = true;
    input_->set_text(option.label.toStdString());
    refreshing_ = false;
    // Storing the label as the known text keeps `refresh` from taking it for an edit, which would
    // clear `chosen_` and reopen the list.
    text_ = option.label;
    chosen_ = true;
    refresh();
    // Emitted last, when the state is settled, because the owner usually calls `set_value` from
    // the handler.
    Q_EMIT changed(option);
}

void Combobox::keyPressEvent(QKeyEvent* e) {
    // Escape reaches here only when the input did not use it.
    if (e->key() == Qt::Key_Escape && open_) {
        // Closes the list without touching the text; the flag holds until the next edit, Down or
        // blur.
        chosen_ = true;
        refresh();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

// Builds, updates or removes the raised list to match the open flag.
void Combobox::sync_list(bool rows_changed) {
    if (!open_) return list_.drop();
    // The check mark follows the owner's value, while the highlight follows `active_`; the two can
    // be on different rows.
    const QStringList checked = value_ ? QStringList{*value_} : QStringList{};
    // No outside handler: the list closes through the field's focus loss instead.
    list_.show(this, filtered_, checked, active_, rows_changed, [this](std::size_t i) { pick(i); }, {});
}

}  // namespace vorn_widgets::forms
