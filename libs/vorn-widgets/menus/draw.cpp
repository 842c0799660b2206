/*
 * Builds and paints one level of a drop-down menu. LevelPanel turns the model's entries into
 * widgets (rows, lines of icon buttons, dividers, caption lines), stacks them in a column and,
 * under a height limit, puts that column in a scroll area. Pointer events on available entries
 * pass through the panel's event filter and leave as Wiring callbacks with level, row and column.
 * The panel does not mark or open anything in answer: the mark comes back from outside through
 * set_mark, which hands it to the rows and buttons and scrolls it into view.
 */
#include "vorn-widgets/menus/draw.hpp"

#include <QBoxLayout>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "vorn-base/contract.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/paint.hpp"
#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/forms/options.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/layout/scroll.hpp"
#include "vorn-widgets/primitives/accessible.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/primitives/tooltip.hpp"
#include "vorn-widgets/typography/highlighted_label.hpp"
#include "vorn-widgets/typography/inline.hpp"
#include "vorn-widgets/typography/keys.hpp"

namespace vorn_widgets::menus::draw {

namespace {

const theme::Palette& pal() { return th().palette; }

constexpr qreal padding_x = 8;  // 0.5 rem left and right of a row
constexpr qreal gap = 8;        // 0.5 rem between a row's parts
// Added to gap in front of a caption, so label and caption stay at least 8 + 16 = 24 px apart.
constexpr qreal caption_pad = 16;
constexpr int panel_padding = 4;
constexpr int min_width = 200;  // 12.5 rem

// The square that holds a row's icon or the submenu arrow: 14 px at text scale 1, 21 px at 1.5.
qreal slot_side() { return 14 * th().text_scale; }
qreal row_radius() { return 6 * th().radius_scale; }
QFont menu_font() { return buttons::ui_font(12, QFont::Normal); }

void draw_icon(QPainter& p, primitives::IconName icon, const QRectF& box, const theme::Hsla& color) {
    // Rounded up to whole pixels, so a 15.4 px box gets a 16 px glyph, which is then centred on
    // the box and not aligned to its corner.
    const int px = static_cast<int>(std::ceil(box.width()));
    const QPixmap glyph = primitives::icon_pixmap(primitives::icon_path(icon), px,
                                                  p.device()->devicePixelRatioF(), color.qcolor());
    // An icon that yields no pixmap leaves its place empty; the rest of the row is still painted.
    if (glyph.isNull()) return;
    const QPointF c = box.center();
    p.drawPixmap(QPointF(c.x() - px / 2.0, c.y() - px / 2.0), glyph);
}

}  // namespace

// Each step of density adds 4 px: value 0 gives 24, value 1 gives 28.
int row_height(theme::Density density) { return 24 + 4 * static_cast<int>(density); }

std::vector<theme::BoxShadow> level_shadows(const theme::Theme& theme) {
    static constexpr theme::ShadowLayer light[] = {{1, 2, 0.04f}, {6, 16, 0.08f}};
    static constexpr theme::ShadowLayer dark[] = {{2, 4, 0.30f}, {8, 24, 0.45f}};
    // std::span takes the array's length into its type, and both branches must have one type, so
    // the two tables need the same number of layers.
    return theme::shadow_layers(theme.is_dark() ? std::span(dark) : std::span(light), theme);
}

// ---- row

MenuRow::MenuRow(const model::Row& row, std::size_t index, bool marked, QWidget* parent)
    : QWidget(parent), row_(row), marked_(marked) {
    vorn_qt::ids::set_id(this, vorn_qt::ids::indexed("row", index).toStdString());
    setFont(menu_font());
    // Read from the theme once, at construction: a row already built keeps its height when the
    // density changes.
    setFixedHeight(row_height(th().density));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    primitives::set_accessible_role(this, QAccessible::MenuItem);
    setAccessibleName(QString::fromStdString(row_.label));
    if (!row_.unavailable) setCursor(Qt::PointingHandCursor);
    if (row_.tip) primitives::attach_tooltip(this, QString::fromStdString(*row_.tip));
    if (row_.caption) {
        caption_ = new typography::KbdCombo(*row_.caption, this);
        // The caption lies on top of the row; letting the mouse through means that moves and
        // presses there reach the row, where the panel's event filter sits.
        caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

void MenuRow::set_marked(bool marked) {
    // LevelPanel::set_mark goes through all rows on each change, so rows whose state stays the
    // same return without a repaint.
    if (marked_ == marked) return;
    marked_ = marked;
    update();
}

// A checked or selected state takes the place of the row's own icon. An unchecked or unselected
// row falls back to that icon, or to an empty slot if it has none.
std::optional<primitives::IconName> MenuRow::slot_icon() const {
    if (const auto* c = std::get_if<model::Check>(&row_.kind); c && c->checked)
        return primitives::IconName::Check;
    if (const auto* c = std::get_if<model::Choice>(&row_.kind); c && c->selected)
        return primitives::IconName::Dot;
    return row_.icon;
}

// The row's own icon is muted, while a check or dot standing in for it gets the full text colour.
// Unavailable comes first and dims either.
theme::Hsla MenuRow::slot_color() const {
    if (row_.unavailable) return pal().fg_disabled;
    return slot_icon() == row_.icon ? pal().fg_muted : pal().fg;
}

theme::Hsla MenuRow::text_color() const { return row_.unavailable ? pal().fg_disabled : pal().fg; }

// An unavailable row shows no background even if the mark is set on it.
std::optional<theme::Hsla> MenuRow::background() const {
    if (marked_ && !row_.unavailable) return pal().hover;
    return std::nullopt;
}

// The width kept free right of the label. A 40 px caption and an arrow at text scale 1 take 8 + 16
// + 40 + 8 + 14 = 86 px. The size hints and label_rect() share this sum, so they must change
// together.
qreal MenuRow::trailing_width() const {
    qreal w = 0;
    if (caption_) w += gap + caption_pad + caption_->sizeHint().width();
    if (row_.is_submenu()) w += gap + slot_side();
    return w;
}

QRectF MenuRow::label_rect() const {
    const qreal left = padding_x + slot_side() + gap;
    const qreal right = width() - padding_x - trailing_width();
    // At text scale 1 a 200 px row without caption or arrow has its label from x 30 to 192. When
    // the trailing parts need more than there is, the width stops at 0 instead of turning
    // negative.
    return QRectF(left, 0, std::max<qreal>(0, right - left), height());
}

QString MenuRow::shown_label() const {
    const QString full = QString::fromStdString(row_.label);
    return QFontMetricsF(font()).elidedText(full, Qt::ElideRight, label_rect().width());
}

// Counts the label at full length, so a panel sized by its hints does not cut it: a 100 px label
// at text scale 1 asks for 8 + 14 + 8 + 100 + 8 = 138 px.
QSize MenuRow::sizeHint() const {
    const qreal label = QFontMetricsF(font()).horizontalAdvance(QString::fromStdString(row_.label));
    const qreal w = padding_x + slot_side() + gap + label + trailing_width() + padding_x;
    return QSize(static_cast<int>(std::ceil(w)), row_height(th().density));
}

QSize MenuRow::minimumSizeHint() const {
    // The label shrinks to nothing before the caption or the arrow leave the row.
    const qreal w = padding_x + slot_side() + gap + trailing_width() + padding_x;
    return QSize(static_cast<int>(std::ceil(w)), row_height(th().density));
}

// The caption is placed by hand, since the row has no layout: right-aligned, and moved left by gap
// and slot if an arrow follows. In a 200 px row a 40 px caption starts at x 152, or at 130 before
// an arrow at text scale 1.
void MenuRow::resizeEvent(QResizeEvent*) {
    if (!caption_) return;
    const QSize hint = caption_->sizeHint();
    const qreal arrow = row_.is_submenu() ? gap + slot_side() : 0;
    caption_->setGeometry(static_cast<int>(width() - padding_x - arrow - hint.width()),
                          (height() - hint.height()) / 2, hint.width(), hint.height());
}

void MenuRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The background goes first, as icon, label and arrow are painted over it.
    if (const auto bg = background()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), row_radius(), row_radius());
        p.fillPath(path, bg->qcolor());
    }
    const qreal side = slot_side();
    const qreal mid = height() / 2.0;
    if (const auto icon = slot_icon())
        draw_icon(p, *icon, QRectF(padding_x, mid - side / 2, side, side), slot_color());
    p.setFont(font());
    typography::paint_highlighted_label(p, label_rect(), row_.label, row_.matches, text_color().qcolor());
    if (row_.is_submenu())
        draw_icon(p, primitives::IconName::ChevronRight,
                  QRectF(width() - padding_x - side, mid - side / 2, side, side), pal().fg_subtle);
}

// ---- button

MenuButton::MenuButton(const model::Row& button, std::size_t row, std::size_t column, bool marked,
                       QWidget* parent)
    : QWidget(parent), button_(button), row_(row), column_(column), marked_(marked) {
    // paintEvent dereferences the icon without asking, so a button lacking one is stopped here.
    if (!button_.icon) vorn::contract_stop("a menu button has its icon");
    // The id carries row and column, because several buttons share one entry of the menu.
    vorn_qt::ids::set_id(this, vorn_qt::ids::indexed("button-" + std::to_string(row), column).toStdString());
    primitives::set_accessible_role(this, QAccessible::Button);
    setAccessibleName(QString::fromStdString(button_.label));
    if (button_.unavailable)
        setAccessibleDescription(i18n::tr("state.unavailable"));
    else
        setCursor(Qt::PointingHandCursor);
    // The button shows no text, so its label and keys appear in the tooltip, as plain text and as
    // a widget made from the same two values.
    primitives::attach_tooltip(this, button_tip_text(button_.label, button_.caption),
                               [this] { return button_tip(button_.label, button_.caption); });
    setFixedHeight(row_height(th().density));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MenuButton::set_marked(bool marked) {
    if (marked_ == marked) return;
    marked_ = marked;
    update();
}

// Marking also brightens the icon, except on an unavailable button, which stays dimmed.
theme::Hsla MenuButton::icon_color() const {
    if (button_.unavailable) return pal().fg_disabled;
    return marked_ ? pal().fg : pal().fg_muted;
}

// Asks for a square, but the expanding policy and the equal stretch in LevelPanel let the buttons
// of a line share its width.
QSize MenuButton::sizeHint() const {
    const int h = row_height(th().density);
    return QSize(h, h);
}

void MenuButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    buttons::BoxLook look;
    look.background = marked_ && !button_.unavailable ? pal().hover : theme::Hsla{};
    look.border = pal().border;
    look.radius = row_radius();
    buttons::paint_box(p, QRectF(rect()), look);
    const qreal side = slot_side();
    const QPointF c = QRectF(rect()).center();
    draw_icon(p, *button_.icon, QRectF(c.x() - side / 2, c.y() - side / 2, side, side), icon_color());
}

QWidget* button_tip(const std::string& label, const std::optional<std::string>& caption) {
    // Created without a parent, so whoever receives the returned widget has to take ownership.
    auto* tip = new QWidget();
    auto* row = new QHBoxLayout(tip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(primitives::tooltip_text(QString::fromStdString(label)), 0, Qt::AlignVCenter);
    if (caption) row->addWidget(new typography::KbdCombo(*caption, tip), 0, Qt::AlignVCenter);
    return tip;
}

QString button_tip_text(const std::string& label, const std::optional<std::string>& caption) {
    QString tip = QString::fromStdString(label);
    if (!caption) return tip;
    // Two spaces go before each keystroke, so a binding of two strokes reads as label, first
    // stroke, second stroke, spelled for the theme's platform.
    for (const auto& k : typography::keys::split(*caption, th().platform))
        tip += "  " + QString::fromStdString(typography::keys::single_line(k, th().platform));
    return tip;
}

// ---- separator and caption line

namespace {

class Divider : public QWidget {
  public:
    explicit Divider(std::size_t index) {
        vorn_qt::ids::set_id(this, vorn_qt::ids::indexed("separator", index).toStdString());
        setFixedHeight(1 + 2 * 4);  // 1 px line, 0.25 rem above and below
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        // In a height of 9 px a line at y 4 leaves 4 px on either side.
        QPainter(this).fillRect(QRectF(0, 4, width(), 1), pal().border.qcolor());
    }
};

class CaptionLine : public QWidget {
  public:
    CaptionLine(std::size_t index, std::string text) : text_(QString::fromStdString(text)) {
        vorn_qt::ids::set_id(this, vorn_qt::ids::indexed("header", index).toStdString());
        setFont(buttons::ui_font(11, QFont::Medium));
        setAccessibleName(text_);
    }
    QSize sizeHint() const override {
        const QFontMetricsF m(font());
        // The 16 and the 6 + 4 are the margins paintEvent leaves around the text: 8 px left and
        // right, 6 above, 4 below. Changing one place without the other would clip or shift the
        // text.
        return QSize(static_cast<int>(std::ceil(m.horizontalAdvance(text_) + 16)),
                     static_cast<int>(std::ceil(m.height() + 6 + 4)));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(pal().fg_subtle.qcolor());
        p.drawText(QRectF(8, 6, width() - 16, height() - 10), Qt::AlignLeft | Qt::AlignVCenter, text_);
    }

  private:
    QString text_;
};

}  // namespace

// ---- level

LevelPanel::LevelPanel(const model::Menu& rows, std::size_t level, Wiring wiring, QWidget* leading,
                       std::optional<int> height_limit, QWidget* parent)
    : QWidget(parent), level_(level), wiring_(std::move(wiring)) {
    vorn_qt::ids::set_id(this, "panel-" + std::to_string(level));
    primitives::set_accessible_role(this, QAccessible::PopupMenu);
    setFont(menu_font());
    setMinimumWidth(min_width);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(panel_padding, panel_padding, panel_padding, panel_padding);
    box->setSpacing(0);
    if (leading) box->addWidget(leading);
    // Under a height limit the entries scroll inside the surface, leading line and padding staying put.
    QVBoxLayout* column = box;
    // Stays null without a height limit; the entries then go straight into the panel's own column
    // and no scroll area is made.
    QWidget* inner = nullptr;
    if (height_limit) {
        inner = new QWidget();
        column = new QVBoxLayout(inner);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const model::Entry& e = rows[i];
        QWidget* w = nullptr;
        if (const auto* row = e.row()) {
            // Rows and buttons are built unmarked, and set_mark marks them later. They get their
            // parent when the layout takes them.
            w = new MenuRow(*row, i, false);
            // Leaving an unavailable row unwired is what keeps it from being hovered or chosen:
            // the filter never sees its events. A plain row counts as column 0.
            if (!row->unavailable) wire(w, {level, i, 0}, row->is_submenu());
        } else if (const auto* line = e.button_row()) {
            w = new QWidget();
            vorn_qt::ids::set_id(w, vorn_qt::ids::indexed("buttons", i).toStdString());
            auto* h = new QHBoxLayout(w);
            h->setContentsMargins(0, 2, 0, 2);
            h->setSpacing(4);
            for (std::size_t c = 0; c < line->buttons.size(); ++c) {
                auto* b = new MenuButton(line->buttons[c], i, c, false);
                if (!line->buttons[c].unavailable) wire(b, {level, i, c}, false);
                // A flat list over all button lines; set_mark finds the right one by the row and
                // column each button carries.
                buttons_.push_back(b);
                h->addWidget(b, 1);
            }
        } else if (std::holds_alternative<model::Separator>(e.value)) {
            w = new Divider(i);
        } else {
            // Header is what remains after the tests above. A further kind of entry needs its own
            // branch, or std::get throws here.
            w = new CaptionLine(i, std::get<model::Header>(e.value).caption);
        }
        // One widget per model entry, dividers and captions included, so that a mark's row can
        // index this list directly.
        entries_.push_back(w);
        column->addWidget(w);
    }
    if (!inner) return;
    const QSize content = inner->sizeHint();
    scroll_ = new layout::scroll::ScrollArea("scroll", inner);
    // Edge shadows and a standing bar tell that more rows lie above or below.
    scroll_->set_shadow(true);
    scroll_->set_bars_always(true);
    // Keeps the panel from becoming narrower than its widest entry asks for.
    scroll_->setMinimumWidth(content.width());
    // What the limit leaves for the entries: 280 less 2 * 4 of padding is 272 without a leading
    // line. Content of 360 px then gets 272 and scrolls, content of 56 keeps 56, and a leading
    // line taller than the limit gives 0, not a negative height.
    const int room = *height_limit - 2 * panel_padding - (leading ? leading->sizeHint().height() : 0);
    scroll_->setFixedHeight(std::max(0, std::min(content.height(), room)));
    box->addWidget(scroll_);
}

void LevelPanel::wire(QWidget* w, Target target, bool opens_submenu) {
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    w->setMouseTracking(true);
    // One filter serves all wired widgets, so each carries its own position as properties, which
    // eventFilter reads back. The names must match there.
    w->setProperty("menu_level", QVariant::fromValue<qulonglong>(target.level));
    w->setProperty("menu_row", QVariant::fromValue<qulonglong>(target.row));
    w->setProperty("menu_column", QVariant::fromValue<qulonglong>(target.column));
    w->setProperty("menu_opens", opens_submenu);
    w->installEventFilter(this);
}

bool LevelPanel::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::Leave && type != QEvent::MouseButtonPress)
        return QWidget::eventFilter(watched, event);
    const Target t{watched->property("menu_level").toULongLong(), watched->property("menu_row").toULongLong(),
                   watched->property("menu_column").toULongLong()};
    if (type == QEvent::Leave) {
        if (wiring_.left) wiring_.left(t);
        // Leaves and moves are reported but not consumed, so the widget still handles them itself.
        return false;
    }
    auto* me = static_cast<QMouseEvent*>(event);
    if (type == QEvent::MouseMove) {
        if (wiring_.moved) {
            // Window coordinates make points over different rows and levels comparable; a position
            // within the row would start again at each one.
            const QPointF at = static_cast<QWidget*>(watched)->mapTo(window(), me->position());
            wiring_.moved(t, watched->property("menu_opens").toBool(), at);
        }
        return false;
    }
    // Other buttons are not taken here and go on to the row.
    if (me->button() != Qt::LeftButton) return false;
    // A left press ends here: it is accepted, reported and, by returning true, kept from the row.
    me->accept();
    if (wiring_.pressed) wiring_.pressed(t);
    return true;
}

void LevelPanel::set_mark(std::optional<model::Spot> mark) {
    mark_ = mark;
    // No mark clears the rows and buttons. Dividers, captions and button lines are entries too and
    // are skipped by the cast.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (auto* row = dynamic_cast<MenuRow*>(entries_[i])) row->set_marked(mark && mark->row == i);
    for (auto* b : buttons_) {
        b->set_marked(mark && mark->row == b->row() && mark->column == b->column());
    }
    // The entry's geometry is relative to the scrolled content, not to the panel. The range check
    // covers a mark past the last entry.
    if (scroll_ && mark && mark->row < entries_.size())
        scroll_->reveal(QRectF(entries_[mark->row]->geometry()), layout::scroll::Axis::Vertical);
}

QRectF LevelPanel::window_bounds() const { return QRectF(mapTo(window(), QPoint(0, 0)), size()); }

QRectF LevelPanel::marked_row_bounds() const {
    // Without a mark, or with one past the last entry, the answer is an empty rectangle, which
    // callers must expect.
    if (!mark_ || mark_->row >= entries_.size()) return {};
    const QWidget* w = entries_[mark_->row];
    return QRectF(w->mapTo(window(), QPoint(0, 0)), w->size());
}

QSize LevelPanel::sizeHint() const {
    const QSize hint = QWidget::sizeHint();
    // Short menus still ask for 200 px, wider ones for what their entries need.
    return QSize(std::max(hint.width(), min_width), hint.height());
}

void LevelPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    forms::paint_popup_panel(p, QRectF(rect()));
    // The painter is finished before the callback, so that the callback does not run while this
    // widget is still being painted on by p.
    p.end();
    if (on_painted_) on_painted_();
}

void LevelPanel::mousePressEvent(QMouseEvent* event) {
    // A press on the padding or a divider chooses nothing and goes no further.
    event->accept();
}

}  // namespace vorn_widgets::menus::draw
