#include "vorn-widgets/navigation/palette/kinds.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <array>
#include <cmath>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/actions.hpp"
#include "vorn-qt/clock.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/layout/scroll.hpp"
#include "vorn-widgets/primitives/accessible.hpp"
#include "vorn-widgets/primitives/backdrop.hpp"
#include "vorn-widgets/primitives/focus.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/primitives/shadow_paint.hpp"
#include "vorn-widgets/primitives/tone_label.hpp"
#include "vorn-widgets/theme/shadow.hpp"
#include "vorn-widgets/theme/theme.hpp"
#include "vorn-widgets/typography/highlighted_label.hpp"
#include "vorn-widgets/typography/inline.hpp"

namespace vorn_widgets::navigation::palette::kinds {

namespace {

namespace log = vorn_platform::logging;
constexpr const char* target = "vorn_widgets::navigation::palette";
using vorn_qt::actions::Phase;

theme::Theme& th() { return theme::Theme::global(); }
constexpr std::array<theme::ShadowLayer, 2> light_shadows = {{{2, 4, 0.04f}, {16, 40, 0.14f}}};
constexpr std::array<theme::ShadowLayer, 2> dark_shadows = {{{4, 8, 0.30f}, {20, 48, 0.55f}}};
int row_height() { return 28 + 4 * static_cast<int>(th().density); }  // 1.75, 2.0, 2.25 rem

// The query row, with its 1 px rule underneath.
class QueryRow : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(0, height() - 1, width(), 1), th().palette.border.qcolor());
    }
};

}  // namespace

// One row: icon, the label with its matched characters emphasised, the key caption. The pointer moving over
// it moves the cursor there; a left press picks it.
class PaletteRowView : public QWidget {
  public:
    PaletteRowView(CommandPalette* palette, std::size_t index, const PaletteRow& row, QWidget* parent)
        : QWidget(parent), palette_(palette), index_(index) {
        vorn_qt::ids::set_id(this, vorn_qt::ids::indexed("row", index).toStdString());
        primitives::set_accessible_role(this, QAccessible::ListItem);
        setAccessibleName(QString::fromStdString(row.label));
        setMouseTracking(true);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(row_height());
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(8, 0, 8, 0);
        line->setSpacing(12);
        if (row.icon) {
            auto* icon = new primitives::Icon(*row.icon, this);
            icon->set_color(th().palette.fg_muted);
            line->addWidget(icon, 0, Qt::AlignVCenter);
        }
        label_ = new typography::HighlightedLabel(row.label, row.ranges, this);
        label_->setMinimumWidth(0);
        label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(label_, 1, Qt::AlignVCenter);
        if (row.key_hint) {
            auto* keys = new typography::KbdCombo(*row.key_hint, this);
            keys->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            line->addWidget(keys, 0, Qt::AlignVCenter);
        }
    }
    void set_highlighted(bool on) {
        if (highlighted_ == on) return;
        highlighted_ = on;
        update();
    }
    bool highlighted() const { return highlighted_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!highlighted_) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal r = 6 * th().radius_scale;
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), r, r);
        p.fillPath(path, th().palette.hover.qcolor());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        palette_->hover(index_);
        e->accept();
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
        e->accept();
        palette_->pick(index_);
    }

  private:
    CommandPalette* palette_;
    std::size_t index_;
    typography::HighlightedLabel* label_;
    bool highlighted_ = false;
};

CommandPalette::CommandPalette(std::string_view id, std::function<void()> on_close, QWidget* from)
    : id_(id),
      on_close_(std::move(on_close)),
      from_(from),
      frame_(new QWidget()),
      scope_(new primitives::focus::FocusScope(frame_)),
      takeover_(new primitives::focus::Takeover(scope_)),
      rise_(new QWidget(scope_)),
      entry_(this, std::chrono::milliseconds(200), vorn_qt::motion::ease_out_cubic,
             [this](float t) {
                 rise_->setContentsMargins(0, static_cast<int>(std::lround((1 - t) * 4)), 0, 0);
                 motion::set_opacity(rise_, t);
             }),
      query_(new forms::text::TextInput()),
      content_(new QWidget()) {
    vorn_qt::ids::set_id(this, id);
    vorn_qt::ids::set_id(rise_, "in");
    primitives::set_accessible_role(this, QAccessible::Dialog);
    scope_->set_trap(true);
    scope_->installEventFilter(this);
    for (auto [outer, inner] :
         {std::pair<QWidget*, QWidget*>{frame_, scope_}, {scope_, rise_}, {rise_, this}}) {
        auto* box = new QVBoxLayout(outer);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(inner);
    }
    setFixedSize(panel_width, panel_height);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    auto* query_row = new QueryRow(this);
    auto* row = new QHBoxLayout(query_row);
    row->setContentsMargins(16, 12, 16, 13);
    row->setSpacing(12);
    auto* search = new primitives::Icon(primitives::IconName::Search, query_row);
    search->set_color(th().palette.fg_subtle);
    row->addWidget(search, 0, Qt::AlignVCenter);
    query_->set_placeholder(i18n::tr("palette.command.placeholder").toStdString());
    query_->setParent(query_row);
    row->addWidget(query_, 1, Qt::AlignVCenter);
    column->addWidget(query_row);

    content_->setLayout(new QVBoxLayout());
    content_->layout()->setContentsMargins(8, 8, 8, 8);
    content_->layout()->setSpacing(0);
    list_ = new layout::scroll::ScrollArea("list", content_, layout::scroll::Axes::Vertical, this);
    column->addWidget(list_, 1);

    // Up, Down and Enter are the palette's before the query field sees them, rows or not.
    vorn_qt::actions::on_action(
        this, "vorn_input::Up",
        [this] {
            step(-1);
            return true;
        },
        Phase::Capture);
    vorn_qt::actions::on_action(
        this, "vorn_input::Down",
        [this] {
            step(1);
            return true;
        },
        Phase::Capture);
    vorn_qt::actions::on_action(
        this, "vorn_input::Enter",
        [this] {
            if (const auto row = highlighted()) pick(*row);
            return true;
        },
        Phase::Capture);
    connect(query_, &forms::text::TextInput::input_event, this, [this](forms::text::TextInputEvent e) {
        if (e == forms::text::TextInputEvent::Changed) rebuild();
    });
    rebuild();
}

CommandPalette::~CommandPalette() {
    if (backdrop_)
        backdrop_->deleteLater();
    else
        frame_->deleteLater();
}

void CommandPalette::group(std::string title, std::vector<PaletteEntry> entries) {
    groups_.push_back({std::move(title), std::move(entries)});
    rebuild();
}

void CommandPalette::set_recent(std::vector<std::string> ids) {
    recent_ = std::move(ids);
    rebuild();
}

void CommandPalette::open() {
    if (!backdrop_) {
        backdrop_ = new primitives::Backdrop("scrim", from_);
        backdrop_->add(frame_);
        backdrop_->set_on_dismiss([this] { close(); });
        backdrop_->set_under_panels([this, self = QPointer<CommandPalette>(this)](QPainter& p) {
            if (!self) return;
            const auto shadows = theme::shadow_layers(th().is_dark() ? dark_shadows : light_shadows, th());
            primitives::paint_shadows(p, QRectF(mapTo(backdrop_, QPoint(0, 0)), size()),
                                      12 * th().radius_scale, shadows);
        });
        backdrop_->show_raised();
    }
    entry_.start();
    takeover_->begin();
    if (QApplication::focusWidget() == scope_) query_->setFocus(Qt::OtherFocusReason);
}

std::optional<std::size_t> CommandPalette::highlighted() const {
    const std::size_t count = row_count(sections_);
    if (count == 0) return std::nullopt;
    return std::min(cursor_.index, count - 1);
}

void CommandPalette::rebuild() {
    const std::string name = vorn_qt::ids::debug_id(this).toStdString();
    sections_ =
        palette_sections(name, query_->text(), groups_, recent_, i18n::tr("palette.recent").toStdString());
    for (QWidget* w : items_) {
        content_->layout()->removeWidget(w);
        w->hide();
        w->deleteLater();
    }
    items_.clear();
    rows_.clear();
    auto* column = static_cast<QVBoxLayout*>(content_->layout());
    std::size_t index = 0;
    for (const PaletteSection& s : sections_) {
        if (s.title) {
            auto* header = new primitives::ToneLabel(QString::fromStdString(*s.title),
                                                     &theme::Palette::fg_subtle, 11, QFont::Medium, content_);
            header->setContentsMargins(8, 12, 8, 4);
            column->addWidget(header);
            items_.push_back(header);
        }
        for (const PaletteRow& r : s.rows) {
            auto* row = new PaletteRowView(this, index++, r, content_);
            column->addWidget(row);
            items_.push_back(row);
            rows_.push_back(row);
        }
    }
    if (rows_.empty()) {
        auto* empty = new primitives::ToneLabel(i18n::tr("palette.command.empty"), &theme::Palette::fg_subtle,
                                                12, QFont::Normal, content_);
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(panel_height - 80);
        column->addWidget(empty);
        items_.push_back(empty);
    } else {
        column->addStretch(1);
    }
    // A new query text puts the cursor back on the first row and the list at its top.
    if (cursor_.query != query_->text()) {
        cursor_.query = query_->text();
        cursor_.index = 0;
        list_->set_offset({0, 0});
    }
    mark_highlight();
}

void CommandPalette::mark_highlight() {
    const auto at = highlighted();
    for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i]->set_highlighted(at == i);
}

void CommandPalette::step(int by) {
    const auto moved = step_cursor(sections_, cursor_.index, by);
    if (!moved) return;
    cursor_.index = moved->index;
    mark_highlight();
    content_->layout()->activate();
    if (moved->item < items_.size())
        list_->reveal(QRectF(items_[moved->item]->geometry()), layout::scroll::Axis::Vertical);
}

void CommandPalette::hover(std::size_t row) {
    if (cursor_.index == row) return;
    cursor_.index = row;
    mark_highlight();
}

void CommandPalette::pick(std::size_t row) {
    const PaletteRow* r = row_at(sections_, row);
    if (!r) return;
    const std::string id = r->id;
    log::info(target, "palette {}: picked {}", id_, id);
    close();
    if (on_pick_) on_pick_(id);
}

void CommandPalette::close() {
    if (closed_) return;
    closed_ = true;
    takeover_->hand_back();
    if (on_close_) on_close_();
}

void CommandPalette::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) return QWidget::keyPressEvent(event);
    event->accept();
    close();
}

void CommandPalette::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = 12 * th().radius_scale;
    QPainterPath outer;
    outer.addRoundedRect(QRectF(rect()), radius, radius);
    p.fillPath(outer, th().palette.border.qcolor());
    QPainterPath inner;
    inner.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    p.fillPath(inner, th().palette.overlay.qcolor());
}

bool CommandPalette::eventFilter(QObject* watched, QEvent* event) {
    // Focus that lands on the palette's own focus handle goes on to the query field.
    if (watched == scope_ && event->type() == QEvent::FocusIn && !closed_)
        query_->setFocus(Qt::OtherFocusReason);
    return false;
}

}  // namespace vorn_widgets::navigation::palette::kinds
