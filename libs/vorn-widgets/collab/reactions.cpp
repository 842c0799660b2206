/*
 * Builds, paints and wraps a row of reaction pills with an optional picker at its end, and passes
 * clicks and picks to one handler. A click on a pill is logged before the handler runs, while a
 * pick reaches it without a log line. One layout routine serves both measuring and real placement,
 * so the height given to the parent layout matches the lines laid out. Setting or clearing the
 * handler creates or deletes the picker; the pills keep the data they were built with.
 */
#include "vorn-widgets/collab/reactions.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/paint.hpp"
#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/forms/glyphs.hpp"
#include "vorn-widgets/overlays/popover.hpp"
#include "vorn-widgets/theme/theme.hpp"
#include "vorn-widgets/typography/formatted.hpp"

namespace vorn_widgets::collab::reactions {

namespace {

constexpr qreal chip_pad_y = 2, chip_pad_x = 6, chip_gap = 4, quick_pad = 4;
constexpr int row_gap = 4;

QFont chip_font() { return buttons::ui_font(11, QFont::Normal); }

// The UI font covers some emoji code points (❤) with plain glyphs; the colour emoji font goes first.
QFont emoji_font(float px) {
    QFont f = buttons::ui_font(px, QFont::Normal);
    f.setFamilies({QStringLiteral("Noto Color Emoji"), QString::fromStdString(th().ui_font)});
    return f;
}

// One emoji of the quick set, "quick-{emoji}".
class QuickButton : public buttons::Pressable {
  public:
    QuickButton(QString emoji, QWidget* parent) : Pressable(parent), emoji_(std::move(emoji)) {
        setObjectName(QStringLiteral("quick-") + emoji_);
        setAccessibleName(emoji_);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // Measures with the same font that paintEvent uses and rounds up, so the glyph is not cut: an
    // advance of 20.3 gives 20.3 + 8 = 28.3, hence 29.
    QSize sizeHint() const override {
        const QFontMetricsF m(emoji_font(16));
        return {static_cast<int>(std::ceil(m.horizontalAdvance(emoji_) + 2 * quick_pad)),
                static_cast<int>(std::ceil(m.height() + 2 * quick_pad))};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (hovered()) {
            const qreal r = 4 * th().radius_scale;
            p.fillPath(buttons::rounded(QRectF(rect()), r), th().palette.hover.qcolor());
        }
        p.setFont(emoji_font(16));
        p.setPen(th().palette.fg.qcolor());
        p.drawText(QRectF(rect()), Qt::AlignCenter, emoji_);
    }

  private:
    QString emoji_;
};

}  // namespace

const std::array<QString, 6> quick_set = {QStringLiteral("\U0001F44D"), QStringLiteral("\u2764\uFE0F"),
                                          QStringLiteral("\U0001F389"), QStringLiteral("\U0001F604"),
                                          QStringLiteral("\U0001F440"), QStringLiteral("\U0001F64F")};

ReactionChip::ReactionChip(Reaction reaction, QWidget* parent)
    : Pressable(parent), reaction_(std::move(reaction)) {
    setObjectName(QStringLiteral("reaction-") + reaction_.emoji);
    setAccessibleName(reaction_.emoji + QLatin1Char(' ') + count_text());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The last 2 is one pixel on each side, matching the 1 in paintEvent's inset. A content width of
// 30 gives 30 + 12 + 2 = 44.
QSize ReactionChip::sizeHint() const {
    const QFont f = chip_font();
    const QFontMetricsF m(f);
    const qreal w =
        m.horizontalAdvance(reaction_.emoji) + chip_gap + typography::tabular_width(f, count_text());
    return {static_cast<int>(std::ceil(w + 2 * chip_pad_x + 2)),
            static_cast<int>(std::ceil(m.height() + 2 * chip_pad_y + 2))};
}

void ReactionChip::a11y_state(QAccessible::State& s) const {
    s.checkable = true;
    s.checked = reaction_.mine;
}

void ReactionChip::paintEvent(QPaintEvent*) {
    const auto& pal = th().palette;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    buttons::BoxLook look;
    look.radius = 9999;
    // Keyboard focus and the user's own reaction share the border colour; only the tinted
    // background tells the two apart.
    look.border = reaction_.mine || hasFocus() ? pal.focus : pal.border;
    if (reaction_.mine) look.background = pal.focus.alpha(0.1f);
    buttons::paint_box(p, QRectF(rect()), look);
    const QFont f = chip_font();
    p.setFont(emoji_font(11));
    const QRectF inner =
        QRectF(rect()).adjusted(1 + chip_pad_x, 1 + chip_pad_y, -1 - chip_pad_x, -1 - chip_pad_y);
    p.setPen(pal.fg.qcolor());
    p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, reaction_.emoji);
    // Measured while the painter still holds the emoji font; after the setFont below, the offset
    // would come from the wrong font.
    const qreal count_left =
        inner.left() + QFontMetricsF(p.font()).horizontalAdvance(reaction_.emoji) + chip_gap;
    p.setFont(f);
    p.setPen(pal.fg_muted.qcolor());
    typography::draw_tabular(p, QRectF(count_left, inner.top(), inner.right() - count_left, inner.height()),
                             count_text());
}

namespace {

// The picker's panel: the quick set above the full emoji picker.
QWidget* picker_panel(const EmojiHandler& pick) {
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* quick = new QHBoxLayout;
    quick->setSpacing(4);
    for (const QString& emoji : quick_set) {
        auto* b = new QuickButton(emoji, panel);
        QObject::connect(b, &buttons::Pressable::clicked, b, [pick, emoji] { pick(emoji); });
        quick->addWidget(b);
    }
    quick->addStretch(1);
    column->addLayout(quick);
    auto* all = new forms::glyphs::EmojiPicker("all", panel);
    all->on_pick([pick](const QString& emoji) { pick(emoji); });
    column->addWidget(all);
    return panel;
}

}  // namespace

// The close callback handed to the panel factory is ignored, which is why a pick leaves the
// popover open.
ReactionPicker::ReactionPicker(std::string_view id, EmojiHandler pick, QWidget* parent)
    : Popover(
          id, QString(), [pick](Close) { return picker_panel(pick); }, parent) {
    set_icon(primitives::IconName::SmilePlus);
    set_variant(buttons::ButtonVariant::Ghost);
    set_size(buttons::Size::Small);
}

Reactions::Reactions(std::string_view id, std::vector<Reaction> reactions, QWidget* parent)
    : QWidget(parent) {
    vorn_qt::ids::set_id(this, id);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (auto& r : reactions) {
        auto* chip = new ReactionChip(std::move(r), this);
        // The handler is looked up at click time, so one set or cleared after construction takes
        // effect without reconnecting.
        connect(chip, &ReactionChip::clicked, this, [this, chip] {
            if (!toggle_) return;
            const QString emoji = chip->reaction().emoji;
            vorn_platform::logging::info("vorn_widgets::collab::reactions", "reactions: toggle {}",
                                         emoji.toStdString());
            toggle_(emoji);
        });
        // Without a toggle handler a chip only shows; on_toggle gives it the pointing hand.
        chip->setCursor(Qt::ArrowCursor);
        chips_.push_back(chip);
    }
}

// A first handler creates the picker and an empty one deletes it. Replacing one handler by another
// keeps the picker, since its callback reads the stored handler at pick time.
void Reactions::on_toggle(EmojiHandler handler) {
    toggle_ = std::move(handler);
    if (toggle_ && !picker_) {
        picker_ = new ReactionPicker(
            "add",
            [this](const QString& emoji) {
                if (toggle_) toggle_(emoji);
            },
            this);
        // Qt leaves a child hidden when it is added to a parent that is already visible.
        picker_->show();
    } else if (!toggle_ && picker_) {
        delete picker_;
        picker_ = nullptr;
    }
    for (auto* chip : chips_) chip->setCursor(toggle_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The width has not changed, so no resize event would place the new set of items;
    // updateGeometry then lets the parent layout react to a new height.
    place(width(), true);
    updateGeometry();
}

std::vector<QWidget*> Reactions::items() const {
    std::vector<QWidget*> out(chips_.begin(), chips_.end());
    if (picker_) out.push_back(picker_);
    return out;
}

// Fills lines from left to right and wraps when the next item would pass the width. Three items of
// 40 by 20 in a width of 100: two sit at x 0 and 44, the third would end at 128 and so starts a
// line at y 24; the result is 44, without the gap after the last line.
int Reactions::place(int width, bool apply) const {
    const auto all = items();
    if (all.empty()) return 0;
    std::vector<QRect> at(all.size());
    int x = 0, y = 0, line_height = 0;
    std::size_t line_start = 0;
    // Items of a line are centred on its cross axis.
    auto close_line = [&](std::size_t end) {
        for (std::size_t i = line_start; i < end; ++i) at[i].moveTop(y + (line_height - at[i].height()) / 2);
        y += line_height + row_gap;
        x = 0;
        line_height = 0;
        line_start = end;
    };
    for (std::size_t i = 0; i < all.size(); ++i) {
        const QSize s = all[i]->sizeHint();
        // The check on x lets an item wider than the row stay on the current empty line instead of
        // closing a line with nothing in it.
        if (x > 0 && x + s.width() > width) close_line(i);
        // The top stays 0 until the line is closed, because it depends on the line's tallest item.
        at[i] = QRect(QPoint(x, 0), s);
        x += s.width() + row_gap;
        line_height = std::max(line_height, s.height());
    }
    close_line(all.size());
    if (apply)
        for (std::size_t i = 0; i < all.size(); ++i) all[i]->setGeometry(at[i]);
    return y - row_gap;
}

int Reactions::heightForWidth(int width) const { return place(width, false); }

// Asks for a single line: widths 40 and 40 give 40 + 4 + 40 = 84, which place fits exactly, since
// it wraps only beyond the width.
QSize Reactions::sizeHint() const {
    int w = 0;
    for (auto* item : items()) w += item->sizeHint().width() + (w ? row_gap : 0);
    return {w, place(std::max(w, 1), false)};
}

// The widest item sets the narrowest width; the height is what wrapping takes there.
QSize Reactions::minimumSizeHint() const {
    int w = 0;
    for (auto* item : items()) w = std::max(w, item->sizeHint().width());
    return {w, place(std::max(w, 1), false)};
}

void Reactions::resizeEvent(QResizeEvent*) { place(width(), true); }

}  // namespace vorn_widgets::collab::reactions
