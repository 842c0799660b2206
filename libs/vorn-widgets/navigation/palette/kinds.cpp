/*
 * Turns the typed query into sections of rows, paints them, and reports the chosen command's id to
 * the owner. Changes to the query, groups or recent ids go through rebuild(), which replaces the
 * palette's sections and has the list lay out its items from them. Those items point into the
 * palette's sections, so the two must be refreshed together. Keyboard steps and pointer moves
 * share one cursor, counted in rows across the sections without headers. Picking closes first and
 * reports second, so the owner's close callback must leave the palette alive until the pick has
 * returned.
 */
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
#include <map>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/actions.hpp"
#include "vorn-qt/clock.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/paint.hpp"
#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/layout/scroll.hpp"
#include "vorn-widgets/primitives/accessible.hpp"
#include "vorn-widgets/primitives/backdrop.hpp"
#include "vorn-widgets/primitives/focus.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/primitives/shadow_paint.hpp"
#include "vorn-widgets/theme/shadow.hpp"
#include "vorn-widgets/theme/theme.hpp"
#include "vorn-widgets/typography/highlighted_label.hpp"
#include "vorn-widgets/typography/inline.hpp"

namespace vorn_widgets::navigation::palette::kinds {

namespace {

namespace log = vorn_platform::logging;
constexpr const char* target = "vorn_widgets::navigation::palette";
using vorn_qt::actions::Phase;

// The set is chosen whenever the scrim paints, so a switch between light and dark shows at the
// next paint.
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

// The list's content: section headers and rows painted in one widget, only where they show, so a keystroke
// over thousands of commands lays out no widgets. The pointer moving over a row moves the cursor there; a
// left press picks it.
class PaletteList : public QWidget {
  public:
    explicit PaletteList(CommandPalette* palette) : palette_(palette) {
        setMouseTracking(true);
        setCursor(Qt::PointingHandCursor);
        primitives::set_accessible_role(this, QAccessible::List);
        // Item heights depend on density and font, and the cached key caps on the theme, so both
        // are rebuilt. Clearing the cache alone would leave rows at their old positions.
        connect(&th(), &theme::Theme::changed, this, [this] {
            captions_.clear();
            set_sections(palette_->sections());
        });
    }

    // Stacks headers and rows from top to bottom. The items keep pointers into `sections`, which
    // must therefore stay in place and unchanged until the next call. An untitled section of two
    // rows at 32 px starts at y 8, puts its rows at 8 and 40, and gives a height of 72 + 8 = 80.
    void set_sections(const std::vector<PaletteSection>& sections) {
        items_.clear();
        int y = pad;
        std::size_t index = 0;
        for (const PaletteSection& s : sections) {
            if (s.title) {
                items_.push_back({Item::Header, y, header_height(), &s, nullptr, 0});
                y += header_height();
            }
            for (const PaletteRow& r : s.rows) {
                // Only rows use up an index, and it runs on across sections. With a header before
                // each of two one-row sections, the items are header, row 0, header, row 1.
                items_.push_back({Item::Row, y, row_height(), &s, &r, index++});
                y += row_height();
            }
        }
        rows_ = index;
        height_ = y + pad;
        updateGeometry();
        update();
    }
    // The bounds of list item `item` (headers count), for bringing it into view.
    QRect item_rect(std::size_t item) const {
        // `item` is a position in items_, not a row index. One past the end gives an empty
        // rectangle.
        if (item >= items_.size()) return {};
        return {0, items_[item].y, width(), items_[item].height};
    }
    QRect row_rect(std::size_t row) const {
        for (const Item& it : items_)
            if (it.kind == Item::Row && it.index == row) return {pad, it.y, width() - 2 * pad, it.height};
        return {};
    }
    // The width is only a hint; painting and row_rect() use the actual width.
    QSize sizeHint() const override { return {CommandPalette::panel_width, std::max(height_, 0)}; }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& pal = th().palette;
        // A header without rows is not drawn either: the message takes the whole area.
        if (rows_ == 0) {
            p.setFont(buttons::ui_font(12, QFont::Normal));
            p.setPen(pal.fg_subtle.qcolor());
            p.drawText(rect(), Qt::AlignCenter, i18n::tr("palette.command.empty"));
            return;
        }
        const auto highlighted = palette_->highlighted();
        const QFont header_font = buttons::ui_font(11, QFont::Medium);
        const QFont row_font = buttons::ui_font(12, QFont::Normal);
        for (const Item& it : items_) {
            // Skips items wholly above or below the exposed strip, which keeps a repaint cheap
            // however long the list is.
            if (it.y + it.height < event->rect().top() || it.y > event->rect().bottom()) continue;
            if (it.kind == Item::Header) {
                p.setFont(header_font);
                p.setPen(pal.fg_subtle.qcolor());
                // The 12 px above and 4 px below the text are the same 16 that header_height()
                // adds, so the text gets exactly its font height.
                p.drawText(QRect(pad + 8, it.y + 12, width() - 2 * pad - 16, it.height - 16),
                           Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(*it.section->title));
                continue;
            }
            const QRectF box(pad, it.y, width() - 2 * pad, it.height);
            // The held cursor is compared, not the raw one, so a cursor past the end still
            // highlights the last row. With no rows the function has already returned.
            if (highlighted == it.index) {
                const qreal r = 6 * th().radius_scale;
                QPainterPath path;
                path.addRoundedRect(box, r, r);
                p.fillPath(path, pal.hover.qcolor());
            }
            qreal left = box.left() + 8, right = box.right() - 8;
            if (it.row->icon) {
                const int side = static_cast<int>(
                    std::lround(primitives::icon_px(primitives::IconSize::Medium) * th().text_scale));
                p.drawPixmap(QPointF(left, box.center().y() - side / 2.0),
                             primitives::icon_pixmap(primitives::icon_path(*it.row->icon), side,
                                                     devicePixelRatioF(), pal.fg_muted.qcolor()));
                left += side + 12;
            }
            // Key caps are placed from the right edge inwards before the label is drawn, so the
            // label gets the width that remains. Wide caps can use it all up, hence the floor of 0
            // below.
            if (it.row->key_hint) {
                const QPixmap& caps = caption(*it.row->key_hint);
                const QSizeF size = caps.deviceIndependentSize();
                right -= size.width();
                p.drawPixmap(QPointF(right, box.center().y() - size.height() / 2), caps);
                right -= 12;
            }
            p.setFont(row_font);
            typography::paint_highlighted_label(
                p, QRectF(left, box.top(), std::max<qreal>(0, right - left), box.height()), it.row->label,
                it.row->ranges, pal.fg.qcolor());
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (const auto row = row_at(e->position().y())) palette_->hover(*row);
        e->accept();
    }
    // The event is accepted before pick(), since picking runs the owner's callbacks. Nothing here
    // touches the list after that call.
    void mousePressEvent(QMouseEvent* e) override {
        const auto row = row_at(e->position().y());
        if (e->button() != Qt::LeftButton || !row) return QWidget::mousePressEvent(e);
        e->accept();
        palette_->pick(*row);
    }

  private:
    // `row` is null and `index` is 0 for a header, so check `kind` before using either.
    struct Item {
        enum Kind { Header, Row } kind;
        int y, height;
        const PaletteSection* section;
        const PaletteRow* row;
        std::size_t index;
    };
    static constexpr int pad = 8;  // 0.5 rem around the list
    // Space above, space below and the rounded-up text height: a font 13.2 px high gives 12 + 4 +
    // 14 = 30.
    static int header_height() {
        return 12 + 4 +
               static_cast<int>(
                   std::ceil(QFontMetricsF(buttons::ui_font(11, QFont::Medium)).height()));
    }

    // The lower bound is inclusive and the upper exclusive, so a point on the border of two rows
    // belongs to the lower one. Headers and the padding above and below give none; the horizontal
    // position does not count.
    std::optional<std::size_t> row_at(qreal y) const {
        for (const Item& it : items_)
            if (it.kind == Item::Row && y >= it.y && y < it.y + it.height) return it.index;
        return std::nullopt;
    }
    // The key caps of a binding, drawn once per binding and theme.
    const QPixmap& caption(const std::string& binding) {
        auto it = captions_.find(binding);
        if (it != captions_.end()) return it->second;
        // This widget is never shown, so its layout has to be activated and its size set by hand
        // before it can be rendered.
        typography::KbdCombo caps(binding);
        caps.layout()->activate();
        caps.resize(caps.sizeHint());
        QPixmap pixmap(caps.size() * devicePixelRatioF());
        pixmap.setDevicePixelRatio(devicePixelRatioF());
        pixmap.fill(Qt::transparent);
        // Drawing children without the window background keeps the transparent fill, so the row's
        // highlight shows behind the caps.
        caps.render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
        // Map entries do not move on insertion, so the returned reference holds until the theme
        // change clears the cache.
        return captions_.emplace(binding, std::move(pixmap)).first->second;
    }

    CommandPalette* palette_;
    std::vector<Item> items_;
    std::size_t rows_ = 0;
    int height_ = 0;
    std::map<std::string, QPixmap> captions_;
};

// The initialisers build on one another: the scope needs the frame, the takeover and the riser
// need the scope, and the animation callback uses the riser. Keep the member declarations in that
// order.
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
                 // The top margin shrinks from 4 px to 0 while the opacity grows from 0 to 1;
                 // halfway, at t = 0.5, the panel sits 2 px low.
                 rise_->setContentsMargins(0, static_cast<int>(std::lround((1 - t) * 4)), 0, 0);
                 motion::set_opacity(rise_, t);
             }),
      query_(new forms::text::TextInput()),
      content_(new PaletteList(this)) {
    vorn_qt::ids::set_id(this, id);
    vorn_qt::ids::set_id(rise_, "in");
    primitives::set_accessible_role(this, QAccessible::Dialog);
    scope_->set_trap(true);
    scope_->installEventFilter(this);
    // Nests frame, scope, riser and palette, outermost first. The palette is thus a descendant of
    // the frame, which the destructor has to allow for.
    for (auto [outer, inner] :
         {std::pair<QWidget*, QWidget*>{frame_, scope_}, {scope_, rise_}, {rise_, this}}) {
        auto* box = new QVBoxLayout(outer);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(inner);
    }
    setFixedSize(panel_width, panel_height);

    auto* column = new QVBoxLayout(this);
    // Leaves room for the 1 px border that paintEvent() draws around the panel.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    auto* query_row = new QueryRow(this);
    auto* row = new QHBoxLayout(query_row);
    // The bottom margin is 12 plus the 1 px rule that QueryRow paints, so the content stays
    // centred above the rule.
    row->setContentsMargins(16, 12, 16, 13);
    row->setSpacing(12);
    auto* search = new primitives::Icon(primitives::IconName::Search, query_row);
    search->set_color(th().palette.fg_subtle);
    row->addWidget(search, 0, Qt::AlignVCenter);
    query_->set_placeholder(i18n::tr("palette.command.placeholder").toStdString());
    query_->setParent(query_row);
    row->addWidget(query_, 1, Qt::AlignVCenter);
    column->addWidget(query_row);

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
    // Enter goes through highlighted(), so it picks the row that is shown highlighted even if the
    // stored cursor lies past the end.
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
    // Must come after list_ is created: the cursor holds no query yet, so this first call always
    // resets it and scrolls the list.
    rebuild();
}

// The wrappers are ancestors of this widget, and deleting them here would delete it a second time,
// so their deletion is deferred. The backdrop is released if open() has made one and added the
// frame to it, otherwise the frame.
CommandPalette::~CommandPalette() {
    if (backdrop_)
        backdrop_->deleteLater();
    else
        frame_->deleteLater();
}

// Works before and after open(). The query is unchanged, so the cursor keeps its row number,
// though another command may now stand there.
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
        // The backdrop outlives the palette until its deferred deletion runs and may paint in
        // between; the guarded pointer stops it from using a destroyed palette.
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
    // Moves focus on only if it rests on the scope itself; focus that landed elsewhere is left
    // alone.
    if (QApplication::focusWidget() == scope_) query_->setFocus(Qt::OtherFocusReason);
}

// With the cursor at 7 and three rows left, this gives 2. The check for no rows also keeps `count
// - 1` from wrapping around.
std::optional<std::size_t> CommandPalette::highlighted() const {
    const std::size_t count = row_count(sections_);
    if (count == 0) return std::nullopt;
    return std::min(cursor_.index, count - 1);
}

void CommandPalette::rebuild() {
    const std::string name = vorn_qt::ids::debug_id(this).toStdString();
    sections_ =
        palette_sections(name, query_->text(), groups_, recent_, i18n::tr("palette.recent").toStdString());
    // Replacing sections_ has left the list's item pointers dangling, so this must follow at once,
    // before anything paints or looks up a row.
    content_->set_sections(sections_);
    // A new query text puts the cursor back on the first row and the list at its top.
    if (cursor_.query != query_->text()) {
        cursor_.query = query_->text();
        cursor_.index = 0;
        list_->set_offset({0, 0});
    }
    mark_highlight();
}

QRect CommandPalette::row_rect(std::size_t row) const { return content_->row_rect(row); }

// Rows are painted, not widgets, so assistive technology learns of the highlighted one through the
// list's accessible description, which is emptied when there is none.
void CommandPalette::mark_highlight() {
    const auto at = highlighted();
    const PaletteRow* row = at ? row_at(sections_, *at) : nullptr;
    content_->setAccessibleDescription(row ? QString::fromStdString(row->label) : QString());
    content_->update();
}

void CommandPalette::step(int by) {
    const auto moved = step_cursor(sections_, cursor_.index, by);
    if (!moved) return;
    cursor_.index = moved->index;
    mark_highlight();
    // Uses the item position, not the row index, because headers take up places too: under a
    // leading header, row 0 is item 1.
    list_->reveal(QRectF(content_->item_rect(moved->item)), layout::scroll::Axis::Vertical);
}

// Does not scroll, as the pointer is already over the row. Returning early spares a repaint for
// each move within one row.
void CommandPalette::hover(std::size_t row) {
    if (cursor_.index == row) return;
    cursor_.index = row;
    mark_highlight();
}

void CommandPalette::pick(std::size_t row) {
    const PaletteRow* r = row_at(sections_, row);
    if (!r) return;
    // Copied because `r` points into sections_, which the owner's close callback could cause to be
    // rebuilt.
    const std::string id = r->id;
    log::info(target, "palette {}: picked {}", id_, id);
    // Closing before reporting hands focus back first, so the command does not run with the
    // palette still holding it.
    close();
    if (on_pick_) on_pick_(id);
}

void CommandPalette::close() {
    if (closed_) return;
    // Set before focus is handed back, so that a repeated close() returns at once and
    // eventFilter() no longer pulls focus into the query field.
    closed_ = true;
    takeover_->hand_back();
    if (on_close_) on_close_();
}

// Keys other than Escape take the default path. Accepting Escape keeps it from travelling on to
// the parent widgets.
void CommandPalette::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) return QWidget::keyPressEvent(event);
    event->accept();
    close();
}

void CommandPalette::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    buttons::BoxLook look;
    look.background = th().palette.overlay;
    look.border = th().palette.border;
    look.radius = 12 * th().radius_scale;
    buttons::paint_box(p, QRectF(rect()), look);
}

bool CommandPalette::eventFilter(QObject* watched, QEvent* event) {
    // Focus that lands on the palette's own focus handle goes on to the query field.
    if (watched == scope_ && event->type() == QEvent::FocusIn && !closed_)
        query_->setFocus(Qt::OtherFocusReason);
    // The event is only observed, so the scope still handles its own focus change.
    return false;
}

}  // namespace vorn_widgets::navigation::palette::kinds
