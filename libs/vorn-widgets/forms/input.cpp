#include "vorn-widgets/forms/input.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/icon_button.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::forms {

namespace {

constexpr int gap = 8;
constexpr int multi_line_padding_y = 6;

bool multi_line(const text::TextInput* input) { return input->model().multi_line.has_value(); }
bool disabled(const text::TextInput* input) { return input->model().disabled; }

// The hidden line under the input: no height, but as wide as the sample plus the frame's side padding and
// borders, so the middle box (and the field) never gets narrower than the sample.
class WidthLine : public QWidget {
  public:
    explicit WidthLine(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setFixedHeight(0);
    }
    void set(QString sample, QFont font, int padding) {
        sample_ = std::move(sample);
        font_ = std::move(font);
        padding_ = padding;
        updateGeometry();
    }
    QSize sizeHint() const override { return minimumSizeHint(); }
    QSize minimumSizeHint() const override {
        if (sample_.isEmpty()) return QSize(0, 0);
        const qreal w = QFontMetricsF(font_).horizontalAdvance(sample_) + 2 * padding_ + 2;
        return QSize(int(std::ceil(w)), 0);
    }

  private:
    QString sample_;
    QFont font_;
    int padding_ = 0;
};

}  // namespace

Input::Input(text::TextInput* input, QWidget* parent)
    : QWidget(parent),
      input_(input),
      row_(new QHBoxLayout(this)),
      middle_(new QWidget(this)),
      width_line_(new WidthLine(middle_)) {
    row_->setSpacing(gap);
    auto* column = new QVBoxLayout(middle_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(input_);
    column->addWidget(width_line_);
    middle_->setMinimumWidth(0);
    middle_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row_->addWidget(middle_, 1);

    // Named after its input, so two fields never share the id.
    clear_ = new buttons::IconButton(vorn_qt::ids::indexed("input-clear", input_->entity()).toStdString(),
                                     primitives::IconName::CircleX, this);
    clear_->set_variant(buttons::ButtonVariant::Ghost);
    clear_->set_size(buttons::Size::Small);
    clear_->hide();
    row_->addWidget(clear_);
    connect(clear_, &buttons::IconButton::clicked, this, [this] {
        input_->set_text("");
        input_->setFocus(Qt::OtherFocusReason);
    });

    setFocusProxy(input_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(input_, &text::TextInput::input_event, this, [this](text::TextInputEvent e) {
        if (!holds_input()) return;
        if (e == text::TextInputEvent::Changed) refresh_clear();
        update();
    });
    // `TextInput::set_disabled` swaps the input's cursor, and `set_multi_line` asks the middle box for a new
    // layout: those are the cues to recheck the clear button, the background and the height.
    input_->installEventFilter(this);
    middle_->installEventFilter(this);
    connect(&theme::Theme::global(), &theme::Theme::changed, this, [this] {
        refresh_metrics();
        refresh_clear();
        update();
    });
    refresh_metrics();
    refresh_clear();
}

Input::~Input() {
    // The input's focus-out, sent while the frame's children are destroyed, would reach a frame that is no
    // longer an Input.
    if (input_) disconnect(input_, nullptr, this, nullptr);
}

void Input::set_size(buttons::Size size) {
    size_ = size;
    refresh_metrics();
}

void Input::set_clearable(bool clearable) {
    clearable_ = clearable;
    refresh_clear();
}

void Input::set_invalid(bool invalid) {
    if (invalid_ == invalid) return;
    invalid_ = invalid;
    update();
}

void Input::place(QWidget*& slot, QWidget* widget, int index) {
    delete slot;
    slot = widget;
    if (!widget) return;
    widget->setParent(this);
    row_->insertWidget(index, widget);
    widget->show();
    refresh_metrics();
}

void Input::set_prefix(QWidget* prefix) { place(prefix_, prefix, 0); }

void Input::set_suffix(QWidget* suffix) { place(suffix_, suffix, row_->count()); }

void Input::set_width_sample(std::optional<std::string> sample) {
    width_sample_ = std::move(sample);
    refresh_metrics();
}

buttons::IconButton* Input::clear_button() const { return clear_->isVisibleTo(this) ? clear_ : nullptr; }

QColor Input::frame_color() const {
    const auto& pal = theme::Theme::global().palette;
    if (invalid_) return pal.danger.qcolor();
    return input_->focused() ? pal.focus.qcolor() : pal.border_strong.qcolor();
}

// An owner may move its input into a new frame while the old one waits for deletion; only the frame that
// holds the input follows it and styles it.
bool Input::holds_input() const { return isAncestorOf(input_); }

void Input::refresh_metrics() {
    if (!holds_input()) return;
    const auto& th = theme::Theme::global();
    const int padding = buttons::side_padding(size_, th.density);
    const bool multi = multi_ = multi_line(input_);
    // The 1 px border lies inside the frame, so the content starts past it.
    const int padding_y = multi ? multi_line_padding_y : 0;
    row_->setContentsMargins(padding + 1, padding_y + 1, padding + 1, padding_y + 1);
    const Qt::Alignment cross = multi ? Qt::AlignTop : Qt::AlignVCenter;
    for (int i = 0; i < row_->count(); ++i)
        if (auto* w = row_->itemAt(i)->widget(); w && w != middle_) row_->setAlignment(w, cross);
    if (multi) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    } else {
        setFixedHeight(buttons::control_height(size_, th.density));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    const QFont font = buttons::ui_font(buttons::text_px(size_), QFont::Normal);
    if (input_->font() != font || !input_->testAttribute(Qt::WA_SetFont)) input_->setFont(font);
    static_cast<WidthLine*>(width_line_)
        ->set(width_sample_ ? QString::fromStdString(*width_sample_) : QString(), font, padding);
    updateGeometry();
    update();
}

void Input::refresh_clear() {
    if (!holds_input()) return;
    const bool show = clearable_ && !input_->text().empty() && !disabled(input_);
    if (show) clear_->set_label(i18n::tr("input.clear"));
    clear_->setVisible(show);
}

bool Input::eventFilter(QObject* watched, QEvent* event) {
    // The type first: the input's own destruction sends events through here once it is only a QWidget,
    // and comparing it with the guarded pointer would cast it to what it no longer is.
    if (event->type() == QEvent::CursorChange && watched == input_ && holds_input()) {
        refresh_clear();
        update();
    } else if (watched == middle_ && event->type() == QEvent::LayoutRequest) {
        if (multi_line(input_) != multi_) refresh_metrics();
    }
    return QWidget::eventFilter(watched, event);
}

void Input::mousePressEvent(QMouseEvent* event) {
    // A press on the padding, the prefix or the suffix puts the caret in the field, as a press on the text.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    input_->setFocus(Qt::MouseFocusReason);
    event->accept();
}

void Input::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& th = theme::Theme::global();
    const qreal radius = 6 * th.radius_scale;
    QPainterPath outer;
    outer.addRoundedRect(QRectF(rect()), radius, radius);
    p.fillPath(outer, frame_color());
    QPainterPath inner;
    inner.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), std::max<qreal>(radius - 1, 0),
                         std::max<qreal>(radius - 1, 0));
    p.fillPath(inner, (disabled(input_) ? th.palette.sunken : th.palette.surface).qcolor());
}

}  // namespace vorn_widgets::forms
