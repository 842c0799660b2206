/*
 * Builds a find and replace bar that does no searching itself: its controls report wishes through
 * the host's callbacks, and it shows the state the host sets in return. Setters store their value,
 * and those that affect the look end in refresh(), which derives visibility, enabled state and
 * toggle marks from the stored fields. A match count and a note exclude each other, since setting
 * one clears the other. The query text is not stored but read from the input whenever the status
 * is needed.
 */
#include "vorn-widgets/editor/find.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <algorithm>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/group.hpp"
#include "vorn-widgets/buttons/icon_button.hpp"
#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/forms/input.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::editor::find {

namespace {

namespace log = vorn_platform::logging;
constexpr const char* target = "vorn_widgets::editor::find";
using i18n::tr;
using primitives::IconName;

QFont bar_font() { return buttons::ui_font(11, QFont::Normal); }

// The counter box: 5 rem wide, its text centred in the status colour. A longer text (a note, a counter in
// a wordier language) widens it, taking the room from the query field, rather than being cut off.
class Counter : public QWidget {
  public:
    // Keeps no text of its own; size and painting ask the bar each time, so they cannot drift
    // apart from its state.
    explicit Counter(const FindWidget* bar, QWidget* parent) : QWidget(parent), bar_(bar) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        vorn_qt::ids::set_id(this, "counter");
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(bar_font());
        // A text 70 px wide gets the usual 80, and one of 120 px gets 124.
        return {std::max(80, metrics.horizontalAdvance(bar_->status_text()) + 4), metrics.height()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
    // A new text may need another width.
    void follow_text() {
        updateGeometry();
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(bar_font());
        p.setPen(th().palette.color(bar_->status_color()).qcolor());
        p.drawText(rect(), Qt::AlignCenter, bar_->status_text());
    }

  private:
    const FindWidget* bar_;
};

buttons::IconButton* icon_button(const char* id, IconName icon, std::optional<QString> tooltip,
                                 QWidget* parent) {
    auto* b = new buttons::IconButton(id, icon, parent);
    b->set_size(buttons::Size::Small);
    b->set_label(std::move(tooltip));
    return b;
}

// `tooltip` is a translation key looked up here, whereas icon_button() takes text that is already
// translated.
buttons::ToggleButton* option_toggle(const char* id, IconName icon, const char* tooltip, QWidget* parent) {
    auto* t = new buttons::ToggleButton(id, id, std::nullopt, icon, parent);
    t->set_size(buttons::Size::Small);
    t->set_tooltip(tr(tooltip));
    return t;
}

buttons::Button* text_button(const char* id, const char* label, QWidget* parent) {
    auto* b = new buttons::Button(id, tr(label), parent);
    b->set_size(buttons::Size::Small);
    b->set_variant(buttons::ButtonVariant::Subtle);
    return b;
}

QHBoxLayout* line(QWidget* row) {
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    return l;
}

// The width of one small icon button at the theme's density: 1.25 rem plus 0.25 rem per step.
int small_icon_width() { return 20 + 4 * static_cast<int>(th().density); }

}  // namespace

std::string FindOptions::debug() const {
    // Doubled braces print as single ones, so the log reads "FindOptions { case: true, word:
    // false, regex: false }".
    return fmt::format("FindOptions {{ case: {}, word: {}, regex: {} }}", case_, word, regex);
}

FindWidget::FindWidget(std::string_view id, forms::text::TextInput* query, std::optional<std::size_t> current,
                       std::size_t total, QWidget* parent)
    : Panel(parent), query_(query) {
    vorn_qt::ids::set_id(this, id);
    body()->setFixedWidth(bar_width);
    body()->setFont(bar_font());
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);

    auto* first = new QWidget(body());
    auto* row = line(first);
    fold_ = icon_button("fold", IconName::ChevronRight, tr("find.fold"), first);
    query_box_ = new forms::Input(query_, first);
    // Lets the query field shrink as far as needed when the counter widens.
    query_box_->setMinimumWidth(0);
    case_toggle_ = option_toggle("case", IconName::CaseSensitive, "find.case", first);
    word_toggle_ = option_toggle("word", IconName::WholeWord, "find.word", first);
    regex_toggle_ = option_toggle("regex", IconName::Regex, "find.regex", first);
    // Handed the bar while it is still being built. The counter's size depends on the status text,
    // which reads `query_`, so that member has to be set by now.
    auto* counter = new Counter(this, first);
    counter_ = counter;
    // The counter says nothing until a query is typed, and again when it is cleared.
    connect(query_, &forms::text::TextInput::input_event, counter, [counter] { counter->follow_text(); });
    previous_ = icon_button("previous", IconName::ArrowUp, tr("find.previous"), first);
    next_ = icon_button("next", IconName::ArrowDown, tr("find.next"), first);
    close_ = icon_button("close", IconName::X, tr("dialog.close"), first);
    row->addWidget(fold_, 0, Qt::AlignVCenter);
    // The only stretching widget of this row, so it takes all the spare width.
    row->addWidget(query_box_, 1, Qt::AlignVCenter);
    for (QWidget* w : std::initializer_list<QWidget*>{case_toggle_, word_toggle_, regex_toggle_, counter_,
                                                      previous_, next_, close_})
        row->addWidget(w, 0, Qt::AlignVCenter);

    // Starts with the two buttons alone; set_replacement() puts the field in front of them.
    replace_row_ = new QWidget(body());
    auto* second = line(replace_row_);
    replace_ = text_button("replace", "find.replace", replace_row_);
    replace_all_ = text_button("all", "find.replace_all", replace_row_);
    second->addWidget(replace_, 0, Qt::AlignVCenter);
    second->addWidget(replace_all_, 0, Qt::AlignVCenter);
    column->addWidget(first);
    column->addWidget(replace_row_);

    connect(fold_, &buttons::IconButton::clicked, this, [this] {
        // Passes true when there is no replacement field, which asks the host to open the row. The
        // bar changes only when the host answers with set_replacement().
        if (on_fold_) on_fold_(replacement_ == nullptr);
    });
    // Each toggle sets its own field on a copy of the options the bar shows; the host decides what stands.
    auto on_toggle = [this](buttons::ToggleButton* toggle, bool FindOptions::*field) {
        // `field` is captured by value because this helper lambda is gone by the time a toggle
        // fires.
        connect(toggle, &buttons::ToggleButton::toggled, this, [this, field](bool value) {
            FindOptions next = options_;
            next.*field = value;
            log::info(target, "find: {}", next.debug());
            // `options_` itself is left alone. With case on and word just pressed, the host
            // receives both as true, and the bar goes on holding case alone until set_options() is
            // called.
            if (on_options_) on_options_(next);
        });
    };
    on_toggle(case_toggle_, &FindOptions::case_);
    on_toggle(word_toggle_, &FindOptions::word);
    on_toggle(regex_toggle_, &FindOptions::regex);
    connect(previous_, &buttons::IconButton::clicked, this, [this] {
        // False asks for the previous match, true for the next.
        if (on_navigate_) on_navigate_(false);
    });
    connect(next_, &buttons::IconButton::clicked, this, [this] {
        if (on_navigate_) on_navigate_(true);
    });
    connect(close_, &buttons::IconButton::clicked, this, [this] {
        if (on_close_) on_close_();
    });
    connect(replace_, &buttons::Button::clicked, this, [this] {
        // False comes from the single replace button, true from the one that replaces all.
        if (on_replace_) on_replace_(false);
    });
    connect(replace_all_, &buttons::Button::clicked, this, [this] {
        if (on_replace_) on_replace_(true);
    });
    connect(&th(), &theme::Theme::changed, this, &FindWidget::refresh);
    // Must stay last, since it ends in refresh(), which touches every control made above.
    set_counter(current, total);
}

void FindWidget::set_counter(std::optional<std::size_t> current, std::size_t total) {
    // `current` counts from zero and must be below `total`. For 3 of 3 the error is logged and the
    // bar shows the total with no current match.
    if (current && *current >= total) {
        log::error(target, "find: match Some({}) of {}; none current", *current, total);
        current.reset();
    }
    note_.reset();
    current_ = current;
    total_ = total;
    refresh();
}

// Dropping the count along with the position disables the navigation and replace buttons while the
// note stands.
void FindWidget::set_note(QString note) {
    note_ = std::move(note);
    current_.reset();
    total_ = 0;
    refresh();
}

void FindWidget::set_replacement(forms::text::TextInput* replacement) {
    // Setting the same field again must not delete the box around it and build another.
    if (replacement == replacement_) return;
    delete replacement_box_;
    replacement_box_ = nullptr;
    replacement_ = replacement;
    if (replacement_) {
        replacement_box_ = new forms::Input(replacement_, replace_row_);
        replacement_box_->setMinimumWidth(0);
        // Index 0 puts the field before both buttons, and the stretch of 1 gives it the rest of
        // the row. The cast holds because line() created this layout.
        static_cast<QHBoxLayout*>(replace_row_->layout())
            ->insertWidget(0, replacement_box_, 1, Qt::AlignVCenter);
    }
    refresh();
}

void FindWidget::set_options(FindOptions options) {
    options_ = options;
    refresh();
}

void FindWidget::set_on_options(std::function<void(FindOptions)> f) {
    on_options_ = std::move(f);
    refresh();
}
// This handler and the next are only stored: no control is shown or hidden by their presence, so
// there is nothing to refresh.
void FindWidget::set_on_navigate(std::function<void(bool)> f) { on_navigate_ = std::move(f); }
void FindWidget::set_on_replace(std::function<void(bool)> f) { on_replace_ = std::move(f); }
void FindWidget::set_on_fold(std::function<void(bool)> f) {
    on_fold_ = std::move(f);
    refresh();
}
void FindWidget::set_on_close(std::function<void()> f) {
    on_close_ = std::move(f);
    refresh();
}

// The order of the checks matters. A note beats everything, and an empty query gives an empty text
// even though the total is then usually 0, which would otherwise read as no match.
QString FindWidget::status_text() const {
    if (note_) return *note_;
    // Nothing searched for yet: no count to report.
    if (query_->text().empty()) return {};
    if (total_ == 0) return i18n::tr("find.none");
    const std::string total = std::to_string(total_);
    if (!current_) return i18n::tr("find.found", {{"total", total}});
    // Matches are shown counting from one, so index 0 of 5 appears as 1 of 5.
    const std::string at = std::to_string(*current_ + 1);
    return i18n::tr("find.at", {{"at", at}, {"total", total}});
}

// The whole `||` is the condition of the choice. An empty query with no matches also yields
// "danger", but its status text is empty, so nothing is drawn in that colour.
const char* FindWidget::status_color() const { return note_ || total_ == 0 ? "danger" : "fg_muted"; }

// A current match is not required: with three matches and none current, the buttons still work.
bool FindWidget::can_navigate() const { return !note_ && total_ > 0; }

// Keys typed in a child arrive here only when that child leaves them unaccepted.
void FindWidget::keyPressEvent(QKeyEvent* event) {
    // Escape typed anywhere in the bar closes it and goes no further; without a close handler it travels on.
    if (event->key() == Qt::Key_Escape && on_close_) {
        event->accept();
        on_close_();
        return;
    }
    Panel::keyPressEvent(event);
}

// Changes none of the stored state, so it can be called after any setter and on a theme change.
void FindWidget::refresh() {
    fold_->setVisible(static_cast<bool>(on_fold_));
    fold_->set_icon(replacement_ ? IconName::ChevronDown : IconName::ChevronRight);
    for (auto [toggle, on] : {std::pair{case_toggle_, options_.case_}, std::pair{word_toggle_, options_.word},
                              std::pair{regex_toggle_, options_.regex}}) {
        toggle->setVisible(static_cast<bool>(on_options_));
        // Puts back the options the host last set, so a press that the host did not adopt is
        // undone at the next refresh.
        toggle->set_selected(on);
    }
    const bool navigate = can_navigate();
    for (auto* b : {previous_, next_}) b->set_disabled(!navigate);
    // Replacing needs a match just as navigation does, so both pairs share one condition.
    for (auto* b : {replace_, replace_all_}) b->set_disabled(!navigate);
    close_->setVisible(static_cast<bool>(on_close_));
    replace_row_->setVisible(replacement_ != nullptr);
    // Indents the replace row by the width of one small button when the fold button is shown: 20
    // px at density 0 and 24 at density 1.
    replace_row_->layout()->setContentsMargins(on_fold_ ? small_icon_width() : 0, 0, 0, 0);
    // The count or note may have changed, and with it the width the counter needs. The cast holds
    // because the constructor stores a Counter in this member.
    static_cast<Counter*>(counter_)->follow_text();
}

}  // namespace vorn_widgets::editor::find
