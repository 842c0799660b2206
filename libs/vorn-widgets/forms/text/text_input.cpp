/*
 * Joins a Qt widget to a text model and a painting element by turning key, mouse, focus and
 * input-method events into edits of the model. Edits go through edit(), which lets the model queue
 * its events in pending_ and delivers them when the outermost edit is done, so listeners see a
 * finished state. Changes mark the layout dirty, and the next paint, or a geometry query on a
 * visible input, lays the text out again. Offsets are bytes inside and UTF-16 units towards input
 * methods. Blink timers carry a task number, and one whose number is no longer current stops by
 * itself.
 */
#include "vorn-widgets/forms/text/text_input.hpp"

#include <atomic>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include <fmt/format.h>

#include "vorn-base/contract.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/actions.hpp"
#include "vorn-qt/clock.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/forms/text/actions.hpp"
#include "vorn-widgets/forms/text/utf16.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::forms::text {

namespace {

// The window's rem: 16 px (the window process does not zoom its chrome).
constexpr qreal rem_px = 16;
// Body text of a field: 14 px × the size scale.
constexpr qreal text_px = 14;

// The accessible face of an input: editable text whose value is the content, none when masked.
class TextInputAccessible : public QAccessibleWidget {
  public:
    explicit TextInputAccessible(TextInput* input) : QAccessibleWidget(input, QAccessible::EditableText) {}
    QString text(QAccessible::Text t) const override {
        auto* input = static_cast<TextInput*>(widget());
        if (t == QAccessible::Value)
            return input->model().masked ? QString() : to_qstring(input->model().content());
        return QAccessibleWidget::text(t);
    }
    // The flags are worked out from the model at each query; none is stored here.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        auto* input = static_cast<TextInput*>(widget());
        s.passwordEdit = input->model().masked;
        s.multiLine = input->model().multi_line.has_value();
        s.editable = !input->model().disabled;
        return s;
    }
};

// A null answer for any other class leaves the object to Qt's other accessibility factories.
QAccessibleInterface* accessible_factory(const QString&, QObject* object) {
    if (auto* input = qobject_cast<TextInput*>(object)) return new TextInputAccessible(input);
    return nullptr;
}

// Enter, Tab and Backspace carry control characters as their text, so the category test keeps them
// from being inserted. Alt is not tested, so characters made with it count as typed.
bool typed_text(const QKeyEvent& e) {
    if (e.text().isEmpty() || (e.modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) return false;
    for (QChar c : e.text())
        if (c.category() == QChar::Other_Control) return false;
    return true;
}

}  // namespace

TextInput::TextInput(QWidget* parent) : QWidget(parent) {
    // A static's initialiser runs once per process, so the first input registers the factory and
    // later ones do not.
    static const bool factory = [] {
        QAccessible::installFactory(accessible_factory);
        return true;
    }();
    (void)factory;
    static std::atomic<std::uint64_t> made{0};
    entity_ = ++made;
    vorn_qt::ids::set_id(this, "vorn-text-input");
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    vorn_qt::actions::set_key_context(this, "VornInput");
    model_.identity = vorn_qt::ids::debug_id(this).toStdString();
    model_.hooks.notify = [this] { dirty(); };
    // Emitting only queues the event. Delivery waits for flush(), so no listener runs while the
    // model is half changed.
    model_.hooks.emit = [this](TextInputEvent e) { pending_.push_back(e); };
    model_.hooks.blink_reset = [this](std::uint64_t epoch) { start_blink(epoch); };
    install_actions(*this);
    // Font, text scale and colours come from the theme, so a change outdates the layout and the
    // height as well as the pixels.
    connect(&theme::Theme::global(), &theme::Theme::changed, this, [this] {
        layout_dirty_ = true;
        updateGeometry();
        update();
    });
}

// depth_ counts nested calls. An edit started inside f finds the depth still above 0 in flush()
// and leaves its events to the outermost edit.
void TextInput::edit(const std::function<void(TextModel&)>& f) {
    ++depth_;
    f(model_);
    --depth_;
    flush();
}

void TextInput::flush() {
    if (depth_ > 0) return;
    // A listener may delete this input; the guarded pointer then turns null and the loop ends
    // without touching pending_ again.
    QPointer<TextInput> self(this);
    while (self && !pending_.empty()) {
        const TextInputEvent e = pending_.front();
        // The event leaves the queue before it is emitted. A listener that edits the input enters
        // flush() again, which delivers the rest from there; with the event still queued it would
        // be told twice.
        pending_.erase(pending_.begin());
        // A masked value is not announced, and the string is not built unless an accessibility
        // client is active.
        if (e == TextInputEvent::Changed && !model_.masked && QAccessible::isActive()) {
            QAccessibleValueChangeEvent changed(this, to_qstring(model_.text()));
            QAccessible::updateAccessibility(&changed);
        }
        Q_EMIT input_event(e);
    }
}

void TextInput::dirty() {
    layout_dirty_ = true;
    // The height of a multi-line field follows its row count, so the surrounding layout must ask
    // again. A single line keeps its height whatever the text.
    if (model_.multi_line) updateGeometry();
    update();
}

void TextInput::set_text(std::string_view text) {
    edit([&](TextModel& m) { m.set_text(text); });
}

void TextInput::select_range(std::size_t start, std::size_t end) {
    edit([&](TextModel& m) { m.select_range(start, end); });
}

void TextInput::set_placeholder(std::string text) {
    if (text == placeholder_) return;  // set again at every refresh of a pane
    placeholder_ = std::move(text);
    refresh_accessibility();
    dirty();
}

void TextInput::set_label(std::string text) {
    label_ = std::move(text);
    refresh_accessibility();
}

void TextInput::refresh_accessibility() {
    setAccessibleName(to_qstring(!label_.empty() ? label_ : placeholder_));
}

void TextInput::set_multi_line(std::optional<Rows> rows) {
    model_.multi_line = rows;
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    dirty();
    // dirty() asks for new geometry only while multi_line is set, so going back to a single line
    // depends on this call.
    updateGeometry();
}

void TextInput::set_masked(bool masked) {
    model_.masked = masked;
    dirty();
}

void TextInput::set_disabled(bool disabled) {
    model_.disabled = disabled;
    setCursor(disabled ? Qt::ForbiddenCursor : Qt::IBeamCursor);
    dirty();
}

// This setter and the next two store a rule without applying it to the text already in the field.
void TextInput::set_max_length(std::optional<std::size_t> max) { model_.max_length = max; }
void TextInput::set_char_filter(CharFilter filter) { model_.char_filter = std::move(filter); }
void TextInput::set_transform(Transform transform) { model_.transform = std::move(transform); }

void TextInput::set_highlighter(Highlighter highlighter) {
    highlighter_ = std::move(highlighter);
    dirty();
}

// Called inside an edit, flush() returns at once and Submitted waits behind the events queued
// before it, such as the Changed of the same edit.
void TextInput::submit() {
    vorn_platform::logging::info("vorn_widgets::forms::text::actions", "text input: submitted");
    pending_.push_back(TextInputEvent::Submitted);
    flush();
}

ElementStyle TextInput::style() const {
    const auto& th = theme::Theme::global();
    ElementStyle s;
    // A font set on the widget itself wins and is not scaled. Otherwise 14 px is multiplied by the
    // theme's scale and rounded: 1.25 gives 17.5, so 18 px.
    if (testAttribute(Qt::WA_SetFont)) {
        s.font = font();
    } else {
        s.font = QFont(QString::fromStdString(th.ui_font));
        s.font.setPixelSize(int(std::lround(text_px * th.text_scale)));
    }
    // Rounded up to a whole pixel, so that row n starts at a whole coordinate.
    s.line_height = std::ceil(QFontMetricsF(s.font).height());
    s.text = (model_.disabled ? th.palette.fg_disabled : th.palette.fg).qcolor();
    s.placeholder = th.palette.fg_subtle.qcolor();
    s.selection = th.palette.selection.qcolor();
    s.caret = th.palette.focus.qcolor();
    return s;
}

// Does nothing until something has marked the layout dirty. It is const because geometry queries
// need it, which is why element_ and the flag are mutable. The layout is made for the current
// rect, so a resize has to set the flag too.
void TextInput::ensure_layout() const {
    if (!layout_dirty_) return;
    if (auto rows = model_.multi_line; rows && rows->min_rows > rows->max_rows)
        vorn::contract_stop(fmt::format("min > max. min = {}, max = {}", rows->min_rows, rows->max_rows));
    element_.layout(model_, placeholder_, highlighter_, style(), QRectF(rect()));
    layout_dirty_ = false;
}

// A hidden input returns the geometry it last had, so callers must allow for one that has not been
// laid out yet.
const TextInputElement& TextInput::element() const {
    if (isVisible()) ensure_layout();
    return element_;
}

std::size_t TextInput::vertical_target(bool down) const { return element().vertical_target(model_, down); }

std::size_t TextInput::index_for_point(QPointF point) const {
    return element().index_for_point(model_, point);
}

QSize TextInput::sizeHint() const {
    const qreal lh = style().line_height;
    if (!model_.multi_line) return QSize(240, int(lh));
    if (isVisible()) ensure_layout();
    // With limits of 2 and 4 rows, a text of 6 rows and a line height of 17, the hint is 4 * 17 =
    // 68 px; the rest has to scroll.
    const int rows =
        std::clamp<int>(element_.rows(), int(model_.multi_line->min_rows), int(model_.multi_line->max_rows));
    return QSize(240, int(rows * lh));
}

QSize TextInput::minimumSizeHint() const { return QSize(16, sizeHint().height()); }

void TextInput::paintEvent(QPaintEvent*) {
    ensure_layout();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // focused_ stays true while another window is active, but hasFocus() does not, so both are
    // needed to tell whether keys arrive here now.
    element_.paint(p, model_, style(), focused_ && hasFocus(), devicePixelRatioF(), rem_px);
}

void TextInput::resizeEvent(QResizeEvent*) {
    layout_dirty_ = true;
    // A new width can change the number of rows, and with it the height to ask for.
    if (model_.multi_line) updateGeometry();
}

void TextInput::keyPressEvent(QKeyEvent* e) {
    if (!typed_text(*e)) {
        // The base class ignores the key, which lets it travel on to the parent widget.
        QWidget::keyPressEvent(e);
        return;
    }
    const std::string typed = from_qstring(e->text());
    edit([&](TextModel& m) { m.commit_text(std::nullopt, typed); });
    e->accept();
}

// Time and distance are measured from the previous press, not the first, so a run goes on 1, 2, 3,
// 4 while each gap is short. The test for clicks_ > 0 keeps the very first press from being
// compared with the initial time and position.
int TextInput::click_count(QPointF at) {
    const auto now = vorn_qt::clock().now();
    const auto interval = std::chrono::milliseconds(QApplication::doubleClickInterval());
    const qreal near = QApplication::startDragDistance();
    const bool follows = clicks_ > 0 && now - last_click_at_ <= interval &&
                         std::abs(at.x() - last_click_pos_.x()) <= near &&
                         std::abs(at.y() - last_click_pos_.y()) <= near;
    clicks_ = follows ? clicks_ + 1 : 1;
    last_click_at_ = now;
    last_click_pos_ = at;
    return clicks_;
}

void TextInput::mousePressEvent(QMouseEvent* e) {
    if (model_.disabled) return;
    const QPointF at = e->position();
    if (e->button() == Qt::LeftButton) {
        const int count = click_count(at);
        // Focus comes first because it delivers Focused at once, and a listener may change the
        // text; the offset below must fit the text that is left.
        setFocus(Qt::MouseFocusReason);
        const std::size_t o = index_for_point(at);
        const bool shift = e->modifiers() & Qt::ShiftModifier;
        edit([&](TextModel& m) { m.mouse_down(o, count, shift); });
    } else if (e->button() == Qt::RightButton) {
        // A right press skips click_count(), so it neither extends nor restarts a run of left
        // clicks.
        setFocus(Qt::MouseFocusReason);
        const std::size_t o = index_for_point(at);
        edit([&](TextModel& m) { m.secondary_mouse_down(o); });
    }
}

// Qt reports the second press of a double click here; it counts as the next press.
void TextInput::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void TextInput::mouseMoveEvent(QMouseEvent* e) {
    // The press grabbed the mouse, so a drag that leaves the field keeps selecting.
    if (!(e->buttons() & Qt::LeftButton) || !model_.selecting()) return;
    const std::size_t o = index_for_point(e->position());
    edit([&](TextModel& m) { m.drag_to(o); });
}

void TextInput::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) model_.end_drag();
}

void TextInput::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    if (focused_) {
        // The window came back with the focus still here: the caret shows again, nothing is told.
        edit([](TextModel& m) { m.reset_blink(); });
        return;
    }
    // Set before the blink is reset, since start_blink() starts no timer while this is false.
    focused_ = true;
    edit([](TextModel& m) { m.reset_blink(); });
    pending_.push_back(TextInputEvent::Focused);
    flush();
}

void TextInput::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    // Task numbers start at 1, so 0 matches no pending timer and the blinking stops.
    blink_task_ = 0;
    update();
    // Another window took the keyboard: the focus stays with this input inside its own window.
    if (!focused_ || e->reason() == Qt::ActiveWindowFocusReason) return;
    focused_ = false;
    // The model is blurred before the event goes out, so a listener finds no drag still open.
    model_.blur();
    pending_.push_back(TextInputEvent::Blurred);
    flush();
}

void TextInput::start_blink(std::uint64_t epoch) {
    // Retires the running timer even when no new one follows, as under reduced motion. next_task_
    // only grows, so an old timer cannot match a later task.
    blink_task_ = 0;
    if (!focused_ || theme::Theme::global().reduced_motion) return;
    blink_task_ = ++next_task_;
    run_blink(blink_task_, epoch);
}

// Each timer fires once and arms the next. The chain ends when a newer task has taken over or the
// model turns the epoch down.
void TextInput::run_blink(std::uint64_t task, std::uint64_t epoch) {
    vorn_qt::clock().after(TextModel::blink_phase, this, [this, task, epoch] {
        if (task != blink_task_) return;
        if (model_.blink(epoch)) run_blink(task, epoch);
    });
}

void TextInput::inputMethodEvent(QInputMethodEvent* e) {
    const QString commit = e->commitString();
    const QString preedit = e->preeditString();
    std::optional<Range16> replaced;
    if (e->replacementLength() > 0) {
        // Qt gives the replacement relative to the cursor, in UTF-16 units, and it may be
        // negative. With the selection starting at 5, a start of -3 and a length of 3 replace 2 to
        // 5. The lower limit of 0 keeps a start before the text from wrapping round as an unsigned
        // number.
        const auto at = model_.composing() ? model_.ime_marked_range()->start : model_.ime_selection().start;
        const auto start = std::size_t(std::max<qsizetype>(0, qsizetype(at) + e->replacementStart()));
        replaced = Range16{start, start + std::size_t(e->replacementLength())};
    }
    std::optional<Range16> inner;
    for (const auto& a : e->attributes())
        if (a.type == QInputMethodEvent::Cursor) inner = Range16{std::size_t(a.start), std::size_t(a.start)};
    edit([&](TextModel& m) {
        // One event can end a composition and begin another, so the commit goes in before the new
        // preedit. A replacement with an empty commit string is a plain deletion.
        if (!commit.isEmpty() || replaced) m.commit_text(replaced, from_qstring(commit));
        if (!preedit.isEmpty())
            m.compose_text(std::nullopt, from_qstring(preedit), inner);
        else if (m.composing())
            m.compose_text(std::nullopt, {}, std::nullopt);
    });
    e->accept();
}

QVariant TextInput::inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const {
    if (query != Qt::ImCursorPosition || !argument.canConvert<QPointF>()) return inputMethodQuery(query);
    // A masked field gives no offset, and without a layout there is nothing to measure the point
    // against.
    if (model_.masked || !element().last_layout()) return QVariant();
    return int(utf8_to_utf16(model_.content(), index_for_point(argument.toPointF())));
}

QVariant TextInput::inputMethodQuery(Qt::InputMethodQuery query) const {
    const bool hidden = model_.masked;
    const std::string& content = model_.content();
    const Range sel = model_.selection();
    switch (query) {
        case Qt::ImEnabled:
            return !model_.disabled;
        case Qt::ImHints: {
            // A secret is never shown to, kept by or learnt from by an input method.
            Qt::InputMethodHints hints = Qt::ImhNone;
            if (hidden)
                hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                         Qt::ImhNoAutoUppercase;
            if (model_.multi_line) hints |= Qt::ImhMultiLine;
            return int(hints);
        }
        case Qt::ImCursorRectangle:
        case Qt::ImAnchorRectangle: {
            // The anchor is the end opposite the head: for a reversed selection of 2 to 6 the head
            // is at 2 and the anchor at 6.
            const std::size_t at = query == Qt::ImCursorRectangle ? model_.head()
                                   : model_.reversed()            ? sel.end
                                                                  : sel.start;
            const auto r = element().caret_rect(model_, at);
            return r ? QVariant(r->toAlignedRect()) : QVariant();
        }
        case Qt::ImFont:
            return style().font;
        case Qt::ImMaximumTextLength:
            return model_.max_length ? QVariant(int(*model_.max_length)) : QVariant();
        case Qt::ImCursorPosition:
        case Qt::ImAbsolutePosition:
            // The surrounding text below is the whole content, so this position and the anchor
            // index straight into it.
            return hidden ? QVariant() : QVariant(int(utf8_to_utf16(content, model_.head())));
        case Qt::ImAnchorPosition:
            return hidden ? QVariant()
                          : QVariant(int(utf8_to_utf16(content, model_.reversed() ? sel.end : sel.start)));
        case Qt::ImSurroundingText:
            return hidden ? QVariant() : QVariant(to_qstring(content));
        case Qt::ImCurrentSelection:
            return hidden ? QVariant()
                          : QVariant(to_qstring(std::string_view(content).substr(sel.start, sel.size())));
        case Qt::ImTextBeforeCursor:
            return hidden ? QVariant()
                          : QVariant(to_qstring(std::string_view(content).substr(0, model_.head())));
        case Qt::ImTextAfterCursor:
            return hidden ? QVariant()
                          : QVariant(to_qstring(std::string_view(content).substr(model_.head())));
        default:
            return QWidget::inputMethodQuery(query);
    }
}

}  // namespace vorn_widgets::forms::text
