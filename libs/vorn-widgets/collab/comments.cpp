/*
 * Sorts a flat list of posted comments into threads and shows a thread as a bordered card with a
 * header, a row for each comment and an optional reply box. The card builds its header and comment
 * rows once, in the constructor; later calls swap only the reply box, the resolve button and the
 * rows of reactions. Clicks run the handlers the owner has set and leave the stored data alone, so
 * the resolved look does not change by itself. The text input is borrowed: a reply box takes it in
 * and releases it before being destroyed.
 */
#include "vorn-widgets/collab/comments.hpp"

#include <QHBoxLayout>
#include <QHash>
#include <QPainter>
#include <QSet>
#include <QVBoxLayout>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/actions.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/paint.hpp"
#include "vorn-widgets/data_display/avatar.hpp"
#include "vorn-widgets/forms/input.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/primitives/tone_label.hpp"
#include "vorn-widgets/theme/theme.hpp"
#include "vorn-widgets/typography/formatted.hpp"

namespace vorn_widgets::collab::comments {

namespace {

constexpr const char* target = "vorn_widgets::collab::comments";
using primitives::ToneLabel;
using Tone = theme::Hsla theme::Palette::*;

// The excerpt of the commented text: 8 px clear of a 2 px rule in `border_strong`, italic and muted.
class Quote : public QWidget {
  public:
    Quote(const QString& text, QWidget* parent) : QWidget(parent) {
        auto* box = new QHBoxLayout(this);
        box->setContentsMargins(2 + 8, 0, 0, 0);
        auto* label = new ToneLabel(text, &theme::Palette::fg_muted, 12, QFont::Normal, this);
        QFont f = label->font();
        f.setItalic(true);
        label->setFont(f);
        box->addWidget(label);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        // The rule lies inside the 10 px left margin, and reading its colour at paint time lets a
        // theme change show at the next repaint.
        QPainter(this).fillRect(QRect(0, 0, 2, height()), th().palette.border_strong.qcolor());
    }
};

// A comment's time, 11 px in `fg_subtle`.
class When : public typography::RelativeTime {
  public:
    When(std::string_view id, std::chrono::system_clock::time_point at, QWidget* parent)
        : RelativeTime(id, at, parent) {
        setFont(buttons::ui_font(11, QFont::Normal));
    }

  protected:
    void paintEvent(QPaintEvent* e) override {
        // The colour is set again at each paint, whereas the font is fixed at construction, so a
        // new palette takes effect without rebuilding the label.
        QPalette p = palette();
        p.setColor(foregroundRole(), th().palette.fg_subtle.qcolor());
        setPalette(p);
        RelativeTime::paintEvent(e);
    }
};

// Whitespace alone, line breaks included, counts as blank.
bool blank(const std::string& text) { return QString::fromStdString(text).trimmed().isEmpty(); }

}  // namespace

// Works in two passes: opening comments create the threads in input order, then the others are
// appended in input order. Threads are flat, so if B answers A and C answers B, the result is one
// thread A, B, C. An answer may stand before its parent in the input, because all threads exist by
// the second pass.
std::vector<CommentThreadData> group_threads(const std::vector<PostedComment>& comments) {
    QHash<QString, std::size_t> index;
    // When two comments share an id the later one replaces the earlier in the index, so answers to
    // that id go to the later one.
    for (std::size_t i = 0; i < comments.size(); ++i) index.insert(comments[i].id, i);
    // Gives the index of the answered comment, or none for an empty or unknown parent id. A
    // comment that names itself gets its own index, which makes it a loop of one and thus an
    // opening comment.
    auto parent_of = [&](std::size_t i) -> std::optional<std::size_t> {
        const QString& p = comments[i].parent;
        if (p.isEmpty() || p == comments[i].id) return p.isEmpty() ? std::nullopt : std::optional(i);
        const auto it = index.constFind(p);
        return it == index.constEnd() ? std::nullopt : std::optional(*it);
    };
    // A comment opens a thread when it answers nothing known or when following its answers leads back to
    // itself; every other chain therefore ends at an opening comment within as many steps as there are
    // comments.
    std::vector<bool> opens(comments.size());
    for (std::size_t i = 0; i < comments.size(); ++i) {
        auto at = parent_of(i);
        // The limit ends walks caught in a loop that does not contain `i`. If A answers B, and B
        // and C answer each other, the walk from A circles between B and C until it is cut off, so
        // A opens nothing, while B and C each lead back to themselves and both open a thread.
        std::size_t steps = 0;
        const bool answers = at.has_value();
        while (at && *at != i && steps++ < comments.size()) at = parent_of(*at);
        opens[i] = !answers || (at && *at == i);
    }
    std::vector<CommentThreadData> threads;
    std::vector<std::size_t> thread_of(comments.size());
    for (std::size_t i = 0; i < comments.size(); ++i) {
        if (!opens[i]) continue;
        thread_of[i] = threads.size();
        // The id and the resolved state come from the opening comment; a resolved flag on an
        // answer is ignored.
        threads.push_back({{comments[i].comment}, comments[i].id, std::nullopt, comments[i].resolved});
    }
    for (std::size_t i = 0; i < comments.size(); ++i) {
        if (opens[i]) continue;
        // This climb needs no limit: every member of a loop is marked as opening, and so is a
        // comment without a known parent, so `parent_of` has a value wherever it is dereferenced.
        std::size_t root = i;
        while (!opens[root]) root = *parent_of(root);
        threads[thread_of[root]].comments.push_back(comments[i].comment);
    }
    return threads;
}

Reply::Reply(std::string_view id, forms::text::TextInput* input, SendHandler on_send, QWidget* parent)
    : QWidget(parent), input_(input), send_handler_(std::move(on_send)) {
    vorn_qt::ids::set_id(this, id);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* field = new forms::Input(input, this);
    field->set_size(buttons::Size::Small);
    row->addWidget(field, 1, Qt::AlignVCenter);
    send_ = new buttons::Button("send", i18n::tr("comments.reply"), this);
    send_->set_variant(buttons::ButtonVariant::Primary);
    send_->set_size(buttons::Size::Small);
    send_->set_group_position(buttons::GroupPosition::Alone);
    row->addWidget(send_, 0, Qt::AlignVCenter);
    connect(send_, &buttons::Button::clicked, this, [this] { send(); });
    // Other input events cannot change whether the reply is empty, so only a text change updates
    // the button.
    connect(input, &forms::text::TextInput::input_event, this, [this](forms::text::TextInputEvent e) {
        if (e == forms::text::TextInputEvent::Changed) refresh();
    });
    // Caught before the input's own Enter: an empty reply is never submitted, a non-empty one is sent.
    vorn_qt::actions::on_action(
        this, "vorn_input::Enter",
        [this] {
            // This route bypasses the button and its disabled state, so it needs its own check for
            // an empty reply.
            if (!empty()) send();
            return true;
        },
        vorn_qt::actions::Phase::Capture);
    // The input may already hold text, for which no change event will arrive, so the button's
    // state is set once here.
    refresh();
}

// As a child the input would be destroyed together with this box, so it is taken out first. The
// ancestor check leaves it alone when another reply box has taken it over in the meantime; hiding
// it there would blank that box.
Reply::~Reply() {
    if (input_ && isAncestorOf(input_)) {
        input_->hide();
        input_->setParent(nullptr);
    }
}

// Requests the focus once: a visible box takes it now, a hidden one when it is next shown. Passing
// null works because `showEvent` does not use its argument.
void Reply::keep_focus() {
    refocus_ = true;
    if (isVisible()) showEvent(nullptr);
}

void Reply::showEvent(QShowEvent*) {
    if (!refocus_ || !input_) return;
    // Cleared before focusing, so showing the box again later does not pull the keyboard away from
    // another widget.
    refocus_ = false;
    input_->setFocus(Qt::OtherFocusReason);
}

bool Reply::empty() const { return !input_ || blank(input_->text()); }

void Reply::refresh() { send_->set_disabled(empty()); }

// Does not test for an empty reply, which the Enter action and the disabled button do beforehand,
// and leaves the text in the input as it is.
void Reply::send() {
    vorn_platform::logging::info(target, "reply: sent");
    if (send_handler_) send_handler_();
}

CommentThread::CommentThread(std::string_view id, CommentThreadData data, QWidget* parent)
    : QWidget(parent), data_(std::move(data)) {
    vorn_qt::ids::set_id(this, id);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(12, 12, 12, 12);
    column_->setSpacing(12);

    header_ = new QHBoxLayout;
    header_->setSpacing(8);
    // The holder is added even without a quote: its stretch fills the header and pushes a resolve
    // button added later to the right edge.
    auto* quote = new QWidget(this);
    quote->setMinimumWidth(0);
    auto* quote_box = new QHBoxLayout(quote);
    quote_box->setContentsMargins(0, 0, 0, 0);
    if (data_.quote) quote_box->addWidget(new Quote(*data_.quote, quote));
    header_->addWidget(quote, 1, Qt::AlignVCenter);
    column_->addLayout(header_);

    // `bodies_`, `texts_` and `reactions_` gain one entry per comment in each round, so the same
    // index means the same comment in all three, which `place_reactions` relies on.
    for (std::size_t n = 0; n < data_.comments.size(); ++n) {
        const Comment& c = data_.comments[n];
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* avatar = new data_display::avatar::Avatar(QStringLiteral("author-%1").arg(n).toStdString(),
                                                        c.author.name, this);
        avatar->set_size(data_display::avatar::AvatarSize::XSmall);
        avatar->set_picture(c.author.image);
        row->addWidget(avatar, 0, Qt::AlignTop);
        auto* text = new QVBoxLayout;
        text->setSpacing(4);
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        auto* name = new ToneLabel(c.author.name, &theme::Palette::fg, 12, QFont::Medium, this);
        name->setWordWrap(false);
        line->addWidget(name, 0, Qt::AlignBaseline);
        line->addWidget(new When(QStringLiteral("when-%1").arg(n).toStdString(), c.time, this), 0,
                        Qt::AlignBaseline);
        line->addStretch(1);
        text->addLayout(line);
        const Tone tone = data_.resolved ? &theme::Palette::fg_muted : &theme::Palette::fg;
        auto* body = new ToneLabel(c.body, tone, 12, QFont::Normal, this);
        // By default Qt labels detect rich text, so a body containing markup would be rendered
        // instead of shown as typed.
        body->setTextFormat(Qt::PlainText);
        body->setObjectName(QStringLiteral("body-%1").arg(n));
        bodies_.push_back(body);
        text->addWidget(body);
        texts_.push_back(text);
        reactions_.push_back(nullptr);
        row->addLayout(text, 1);
        column_->addLayout(row);
    }
    place_reactions();
}

// Only the border colour depends on this, so a repaint is enough and the layout stays as it is.
void CommentThread::set_active(bool active) {
    active_ = active;
    update();
}

void CommentThread::set_reply(forms::text::TextInput* input, SendHandler send) {
    // Stored ahead of the early return, so a call with the same input still replaces the handler;
    // the reply box looks up `send_` when sending and keeps no copy.
    send_ = std::move(send);
    if (data_.resolved) input = nullptr;  // a resolved thread never shows the reply box
    if (reply_ && reply_->input() == input) return;
    // Moving the input takes the keyboard from a reply being typed; the new reply box gives it back.
    const bool typing = input && input->hasFocus();
    if (reply_) {
        column_->removeWidget(reply_);
        reply_->hide();
        // Deletion is deferred because this can be called from the box's own send handler, while
        // its `send` is still running.
        reply_->deleteLater();
        reply_ = nullptr;
    }
    if (!input) return;
    reply_ = new Reply(
        "reply", input,
        [this] {
            if (send_) send_();
        },
        this);
    column_->addWidget(reply_);
    // Shown before the focus is requested, so that in a visible thread `keep_focus` can act at
    // once.
    reply_->show();
    if (typing) reply_->keep_focus();
}

// The button exists only while a handler is set. Replacing one handler by another keeps the
// button, since a click looks up the current handler.
void CommentThread::on_resolve(ResolveHandler handler) {
    resolve_handler_ = std::move(handler);
    if (resolve_handler_ && !resolve_) {
        const bool reopen = data_.resolved;
        resolve_ =
            new buttons::Button("resolve", i18n::tr(reopen ? "comments.reopen" : "comments.resolve"), this);
        resolve_->set_variant(buttons::ButtonVariant::Ghost);
        resolve_->set_size(buttons::Size::Small);
        resolve_->set_group_position(buttons::GroupPosition::Alone);
        resolve_->set_icon(reopen ? primitives::IconName::RotateCcw : primitives::IconName::Check);
        // The button takes its press, so an enclosing clickable entry does not also react.
        connect(resolve_, &buttons::Button::clicked, this, [this] {
            // Reports the wanted state without storing it: a resolved thread passes false, and a
            // second click passes false again while the data is unchanged.
            const bool next = !data_.resolved;
            vorn_platform::logging::info(target, "comment thread: resolved {}", next);
            if (resolve_handler_) resolve_handler_(next);
        });
        header_->addWidget(resolve_, 0, Qt::AlignVCenter);
        resolve_->show();
    } else if (!resolve_handler_ && resolve_) {
        delete resolve_;
        resolve_ = nullptr;
    }
}

// Rows are rebuilt only when a handler appears or goes away; swapping one for another needs no new
// rows, as the chips call whichever is current.
void CommentThread::on_react(ReactHandler handler) {
    const bool had = static_cast<bool>(react_handler_);
    react_handler_ = std::move(handler);
    if (had != static_cast<bool>(react_handler_)) place_reactions();
}

void CommentThread::place_reactions() {
    for (std::size_t n = 0; n < data_.comments.size(); ++n) {
        const Comment& c = data_.comments[n];
        // Rows are built anew, so whether the chips take clicks and the add button shows follows the handler.
        if (auto* old = reactions_[n]) {
            texts_[n]->removeWidget(old);
            old->hide();
            // Deferred because a chip's own click may have led here through the handler.
            old->deleteLater();
            reactions_[n] = nullptr;
        }
        // With a handler even a comment without reactions gets a row, so that its first one can be
        // added.
        if (!react_handler_ && c.reactions.empty()) continue;
        auto* chips =
            new reactions::Reactions(QStringLiteral("reactions-%1").arg(n).toStdString(), c.reactions, this);
        if (react_handler_)
            chips->on_toggle([this, n](const QString& emoji) {
                // Checked again because a replaced row lives on until its deferred deletion, by
                // which time the handler may be gone.
                if (react_handler_) react_handler_(n, emoji);
            });
        texts_[n]->addWidget(chips);
        chips->show();
        reactions_[n] = chips;
    }
}

// Null for a comment without a row of reactions; an index past the last comment throws
// std::out_of_range.
reactions::Reactions* CommentThread::reactions(std::size_t comment) const { return reactions_.at(comment); }

QWidget* CommentThread::body(std::size_t comment) const { return bodies_.at(comment); }

void CommentThread::paintEvent(QPaintEvent*) {
    const auto& pal = th().palette;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    buttons::BoxLook look;
    look.background = pal.surface;
    look.border = active_ ? pal.focus : pal.border;
    // Follows the theme's scale: at 0.5 the corners have a radius of 4 px.
    look.radius = 8 * th().radius_scale;
    buttons::paint_box(p, QRectF(rect()), look);
}

}  // namespace vorn_widgets::collab::comments
