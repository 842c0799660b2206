/*
 * Joins a text input, a numeric state and pointer controls into one number field. The setters
 * store the owner's options and copy them into the state through `sync`, which also decides when
 * an owner value reaches the text. Steppers, the up and down keys and sideways drags go the other
 * way: they work out a target from the state's current value, typed text included, and hand it to
 * the state's `set`, which reports it through the handlers. While a range is refused, `refused_`
 * blocks all of these controls, so it must be set before the steppers are refreshed.
 */
#include "vorn-widgets/forms/number_input.hpp"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include <fmt/format.h>

#include "vorn-base/contract.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/actions.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/forms/input.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/primitives/tone_label.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::forms {

namespace {

constexpr const char* target = "vorn_widgets::forms::number";
// One drag step per 0.375 rem of sideways travel: 6 px at the standard 16 px rem.
constexpr qreal scrub_px = 0.375 * 16;
constexpr int stepper_width = 20;


// Relies on the integer order of the densities: the tests expect 24, 28 and 32 for compact,
// regular and comfortable, so these must count 0, 1 and 2.
int label_min_width(theme::Density d) { return 24 + 4 * (static_cast<int>(d)); }

// Installs the row as the layout of `w`, so a widget can go through here only once. Later code
// finds the row again through `layout()`.
QHBoxLayout* centred_row(QWidget* w, int gap) {
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(gap);
    return row;
}

// The steppers' column, with a 1 px rule in `border` on its left side.
class StepperColumn : public QWidget {
  public:
    explicit StepperColumn(QWidget* parent) : QWidget(parent) { vorn_qt::ids::set_id(this, "steppers"); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(0, 0, 1, height()), th().palette.border.qcolor());
    }
};

}  // namespace

// ---- stepper ----------------------------------------------------------------------------------------------

NumberStepper::NumberStepper(std::string_view id, bool up, QWidget* parent) : QWidget(parent), up_(up) {
    vorn_qt::ids::set_id(this, id);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setCursor(Qt::PointingHandCursor);
}

// A flag of this class, not Qt's own enabled state, so a disabled stepper still gets presses and
// can swallow them. A change drops a press in progress: a stepper disabled and enabled again
// between press and release gives no click.
void NumberStepper::set_enabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    pressed_ = false;
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

// The width follows the text scale: 20 at scale 1, 30 at 1.5. The height is only a starting point,
// because the vertical policy lets the stepper grow to its share of the column.
QSize NumberStepper::sizeHint() const {
    return QSize(int(std::lround(stepper_width * th().text_scale)),
                 int(primitives::icon_px(primitives::IconSize::Small)));
}

void NumberStepper::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!enabled_) p.setOpacity(disabled_opacity);
    if (enabled_ && hovered_) p.fillRect(rect(), th().palette.hover.qcolor());
    const int side = int(std::lround(primitives::icon_px(primitives::IconSize::Small) * th().text_scale));
    const auto path =
        primitives::icon_path(up_ ? primitives::IconName::ChevronUp : primitives::IconName::ChevronDown);
    // Rendered for the screen's pixel ratio, then mapped whole onto a square of `side` logical
    // pixels, so the glyph has the same size on every screen.
    const QPixmap glyph =
        primitives::icon_pixmap(path, side, devicePixelRatioF(), th().palette.fg_muted.qcolor());
    if (!glyph.isNull())
        p.drawPixmap(QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side), glyph,
                     glyph.rect());
}

void NumberStepper::mousePressEvent(QMouseEvent* e) {
    // Handled here so the press does not reach the field, which would move the keyboard focus.
    e->accept();
    if (enabled_ && e->button() == Qt::LeftButton) pressed_ = true;
}

void NumberStepper::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    // A click needs both press and release on this stepper, so sliding off before letting go
    // cancels it. The result is taken before `pressed_` is cleared, and the flag is cleared before
    // the signal, whose handler can come back into `set_enabled`.
    const bool click =
        pressed_ && enabled_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    if (click) Q_EMIT clicked();
}

void NumberStepper::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void NumberStepper::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

// ---- drag handle ------------------------------------------------------------------------------------------

ScrubHandle::ScrubHandle(std::string_view id, QWidget* content, Move move, QWidget* parent)
    : QWidget(parent), content_(content), move_(std::move(move)) {
    vorn_qt::ids::set_id(this, id);
    setCursor(Qt::SizeHorCursor);
    // The content lets the mouse through, so the whole drag and the cursor belong to the handle.
    content_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The layout makes the handle the content's parent, so `set_label` frees the text by deleting
    // the handle alone.
    centred_row(this, 0)->addWidget(content_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void ScrubHandle::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    dragging_ = true;
    // With no origin the next move becomes the starting point; the press itself changes nothing.
    origin_.reset();
    e->accept();
}

void ScrubHandle::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_) return QWidget::mouseMoveEvent(e);
    // Window coordinates keep x comparable if the handle itself shifts during the drag. `origin_`
    // goes by reference because the callback fills it in at the first move.
    move_(origin_, qreal(mapTo(window(), e->position()).x()));
    e->accept();
}

void ScrubHandle::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    dragging_ = false;
    origin_.reset();
    e->accept();
}

// ---- number input -----------------------------------------------------------------------------------------

NumberInput::NumberInput(std::string_view id, double value, QWidget* parent)
    : QWidget(parent), value_(value) {
    vorn_qt::ids::set_id(this, id);
    auto* input = new text::TextInput();
    numeric_ = new Numeric(input, this);
    field_ = new Input(input, this);

    auto move = [this](std::optional<std::pair<qreal, double>>& origin, qreal x) { scrub(origin, x); };
    auto* grip_icon = new primitives::Icon(primitives::IconName::ChevronsUpDown);
    grip_icon->set_size(primitives::IconSize::Small);
    prefix_box_ = new QWidget();
    grip_ = new ScrubHandle("grip", grip_icon, move, prefix_box_);
    centred_row(prefix_box_, 4)->addWidget(grip_);
    field_->set_prefix(prefix_box_);

    suffix_box_ = new QWidget();
    auto* suffix_row = centred_row(suffix_box_, 4);
    auto* column = new StepperColumn(suffix_box_);
    auto* steppers = new QVBoxLayout(column);
    // The left margin of 1 keeps the steppers off the column's rule, which their hover fill would
    // otherwise cover.
    steppers->setContentsMargins(1, 0, 0, 0);
    steppers->setSpacing(0);
    up_ = new NumberStepper("up", true, column);
    down_ = new NumberStepper("down", false, column);
    steppers->addWidget(up_, 1);
    steppers->addWidget(down_, 1);
    suffix_row->addWidget(column);
    field_->set_suffix(suffix_box_);

    connect(up_, &NumberStepper::clicked, this, [this] { step_by(1); });
    connect(down_, &NumberStepper::clicked, this, [this] { step_by(-1); });

    // The input's own caret movement for Up and Down never runs: the field catches them on the way down.
    for (auto [action, steps] : {std::pair{"vorn_input::Up", 1}, std::pair{"vorn_input::Down", -1}}) {
        const int n = steps;
        vorn_qt::actions::on_action(
            this, action,
            [this, n] {
                // With a refused range the key is reported as not handled.
                if (refused_) return false;
                step_by(n);
                return true;
            },
            vorn_qt::actions::Phase::Capture);
    }
    // Connected after the state's own listener, so a commit by blur has run when the pending owner value
    // is written in.
    connect(input, &text::TextInput::input_event, this, [this](text::TextInputEvent e) {
        // Only a blur can release a waiting owner value, but any event may change the current
        // number, so the steppers are refreshed every time.
        if (e == text::TextInputEvent::Blurred) sync();
        refresh_steppers();
    });
    // Fonts, label width and heights are computed once and stored in the widgets, so a theme
    // change must compute them again.
    connect(&theme::Theme::global(), &theme::Theme::changed, this, [this] {
        refresh_labels();
        refresh_suffix_height();
    });

    auto* row = centred_row(this, 8);
    row->addWidget(field_, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Comes after all widgets are built: `sync` ends by setting both steppers, and
    // `refresh_labels` needs the grip.
    sync();
    refresh_labels();
    refresh_suffix_height();
}

NumberInput::~NumberInput() {
    // Nothing listens to the input any more when it goes, so its blur publishes nothing from a
    // half-destroyed field.
    text_input()->disconnect(this);
    // Deleted while the input still exists, before the base class destroys the children. The null
    // pointer makes a late `sync` or `refresh_steppers` return at once.
    delete numeric_;
    numeric_ = nullptr;
}

text::TextInput* NumberInput::text_input() const { return numeric_->input(); }
QWidget* NumberInput::label_handle() const { return label_; }
QWidget* NumberInput::grip() const { return grip_; }

void NumberInput::set_value(double value) {
    value_ = value;
    sync();
}

void NumberInput::set_range(double min, double max) {
    // The negated comparison also catches NaN, which compares false with everything. Equal bounds
    // pass and leave a single allowed value.
    if (!(min <= max)) {
        // A caller may ask before it knows its bounds (a page range before the pages are counted): refuse
        // the range, but keep the program and the value.
        vorn_platform::logging::error(target, "number range {}..{} is empty", min, max);
        refused_ = true;
    } else {
        refused_ = false;
        min_ = min;
        max_ = max;
    }
    // Runs on both paths, so a good range after a refused one enables the input again. After a
    // refusal `min_` and `max_` are unchanged, and the calls below work with the last good range.
    text_input()->set_disabled(refused_);
    refresh_width_sample();
    sync();
}

void NumberInput::set_step(double step) {
    // The negated test stops on a NaN step as well as on zero and negative ones.
    if (!(step > 0)) vorn::contract_stop(fmt::format("number step {} must be positive", step));
    step_ = step;
    sync();
}

void NumberInput::set_precision(unsigned precision) {
    precision_ = precision;
    refresh_width_sample();
    sync();
}

void NumberInput::set_size(buttons::Size size) {
    field_->set_size(size);
    refresh_labels();
    refresh_suffix_height();
}

void NumberInput::set_label(std::optional<QString> label) {
    delete label_;
    label_ = nullptr;
    if (label) {
        auto* text = new primitives::ToneLabel(*label, &theme::Palette::fg_muted, 12);
        text->setWordWrap(false);
        label_ = new ScrubHandle(
            "label", text, [this](auto& origin, qreal x) { scrub(origin, x); }, this);
        // Index 0 puts a replaced label before the field again, where appending would put it
        // after.
        static_cast<QHBoxLayout*>(layout())->insertWidget(0, label_);
    }
    refresh_labels();
}

void NumberInput::set_accessible_label(QString label) {
    accessible_label_ = std::move(label);
    refresh_labels();
}

void NumberInput::set_prefix(std::optional<QString> prefix) {
    delete prefix_text_;
    prefix_text_ = nullptr;
    if (prefix) {
        prefix_text_ =
            new primitives::ToneLabel(*prefix, &theme::Palette::fg_subtle, buttons::text_px(field_->size()));
        prefix_box_->layout()->addWidget(prefix_text_);
    }
    refresh_labels();
}

// The earlier suffix is deleted before the new one is stored, so `suffix` must be null or a
// different widget. Index 0 keeps the stepper column last in the row.
void NumberInput::set_suffix(QWidget* suffix) {
    delete suffix_;
    suffix_ = suffix;
    if (suffix_) static_cast<QHBoxLayout*>(suffix_box_->layout())->insertWidget(0, suffix_);
}

void NumberInput::set_mixed(std::optional<QString> text) {
    mixed_ = std::move(text);
    refresh_labels();
    sync();
}

void NumberInput::set_on_input(Handler handler) {
    // Kept here as well as in the state, because each `sync` copies this member over the state's
    // handler.
    on_input_ = std::move(handler);
    numeric_->on_input = on_input_;
}

void NumberInput::set_on_commit(Handler handler) {
    on_commit_ = std::move(handler);
    numeric_->on_commit = on_commit_;
}

// The text is empty while mixed and a formatted number otherwise, so setting or clearing the mark
// looks like a new owner value to `sync`.
QString NumberInput::field_text() const {
    return mixed_ ? QString() : QString::fromStdString(number_text(value_, precision_));
}

void NumberInput::sync() {
    if (!numeric_) return;
    auto& n = *numeric_;
    n.on_input = on_input_;
    n.on_commit = on_commit_;
    n.min = min_;
    n.max = max_;
    n.step = step_;
    n.precision = precision_;
    n.mixed = mixed_.has_value();
    const std::string text = field_text().toStdString();
    auto* input = n.input();
    // Compares with the owner's last formatted text, not with what the input shows. A 7 typed over
    // the owner's 5 therefore survives a `set_step` in between, since the owner's text is still 5.
    // An owner value that formats to the same text is not adopted.
    if (n.last_text != text) {
        n.last_text = text;
        n.value = value_;
        // Nothing is left to write when the input already shows the text, as when an owner passes
        // a committed value back.
        n.pending = input->text() != text;
    }
    // Never under the user's fingers: the owner's value reaches the text once the input has no focus.
    if (n.pending && !input->focused()) {
        input->set_text(text);
        n.pending = false;
    }
    refresh_steppers();
}

void NumberInput::refresh_labels() {
    // The input's accessible name: the accessible label, else the mixed text. Neither is drawn.
    text_input()->set_label(
        (accessible_label_.isEmpty() ? mixed_.value_or(QString()) : accessible_label_).toStdString());
    // This cast and the one for the label hold only while the constructor puts an `Icon` in the
    // grip and `set_label` a `ToneLabel` in the label.
    static_cast<primitives::Icon*>(grip_->content())->set_color(th().palette.fg_subtle);
    // The prefix text takes the field's text size.
    if (prefix_text_)
        prefix_text_->setFont(buttons::ui_font(buttons::text_px(field_->size()), QFont::Normal));
    if (label_) {
        const int min_w = label_min_width(th().density);
        label_->content()->setMinimumWidth(min_w);
        static_cast<primitives::ToneLabel*>(label_->content())->setFont(buttons::ui_font(12, QFont::Normal));
    }
}

void NumberInput::refresh_steppers() {
    if (!numeric_) return;
    const double current = numeric_->current();
    // Strict comparisons turn a stepper off exactly at its bound. A typed number beyond the range
    // still leaves the way back open.
    up_->set_enabled(!refused_ && max_ > current);
    down_->set_enabled(!refused_ && current > min_);
}

void NumberInput::refresh_width_sample() {
    constexpr double lowest = std::numeric_limits<double>::lowest(),
                     highest = std::numeric_limits<double>::max();
    // The default bounds are finite, so `isfinite` alone would let them through and the field
    // would be sized for a huge number. One open end is enough to drop the sample.
    if (!(std::isfinite(min_) && std::isfinite(max_) && min_ > lowest && max_ < highest)) {
        field_->set_width_sample(std::nullopt);
        return;
    }
    const QString lo = QString::fromStdString(number_text(min_, precision_));
    const QString hi = QString::fromStdString(number_text(max_, precision_));
    // Characters, not bytes: U+2212 counts once. A tie takes the formatted max.
    field_->set_width_sample((lo.size() > hi.size() ? lo : hi).toStdString());
}

void NumberInput::refresh_suffix_height() {
    // The stepper column fills the field from border to border.
    const int h = buttons::control_height(field_->size(), th().density) - 2;
    // The column has no member of its own and is reached as the parent of `up_`.
    up_->parentWidget()->setFixedHeight(h);
    suffix_box_->setFixedHeight(h);
}

void NumberInput::step_by(int steps) {
    if (refused_) return;
    // Starts from the current number, not from `value_`, so a number typed but not yet committed
    // counts.
    numeric_->set(numeric_->current() + steps * step_);
}

void NumberInput::scrub(std::optional<std::pair<qreal, double>>& origin, qreal x) {
    if (refused_) return;
    if (!origin) origin = std::pair{x, numeric_->current()};
    // Counts from the drag's origin, not from the last move, so rounding never adds up and going
    // back to the start restores the first value. Truncation gives both directions the same dead
    // zone: 5 px is 0 steps, and -13 px is -2.17, cut to -2, which takes 10 to 8.
    const double steps = std::trunc((x - origin->first) / scrub_px);
    numeric_->set(origin->second + steps * step_);
}

}  // namespace vorn_widgets::forms
