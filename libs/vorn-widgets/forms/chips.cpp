/*
 * Lays out selectable chips in wrapping rows and reports which values a click would select.
 * ChoiceChips keeps options_ and chips_ in step by index and pushes the look of each chip from
 * selected_. A click stores nothing: it emits changed with the next selection, and the chips
 * change only when the owner hands values back through set_selected(). Chip measures and paints
 * itself from that look, its option and the theme.
 */
#include "vorn-widgets/forms/chips.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "vorn-base/debug_text.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/paint.hpp"
#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/forms/listbox.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/primitives/accessible.hpp"

namespace vorn_widgets::forms {

namespace {
// Gap after an icon and padding at either end inside a chip; spacing below is the distance between
// chips and between rows.
constexpr qreal chip_gap = 6, side = 12;
constexpr int spacing = 8;
QFont chip_font() { return buttons::ui_font(12, QFont::Normal); }
// Grows with the text scale, so icons keep their proportion to the label.
qreal chip_icon_side() { return primitives::icon_px(primitives::IconSize::Small) * th().text_scale; }
// Each density step adds 4 px: a density value of 0 gives 20, 2 gives 28.
int chip_height() { return 20 + 4 * static_cast<int>(th().density); }

// An empty list gives [], and the separator goes before each value but the first.
std::string debug_list(const QStringList& values) {
    std::string out = "[";
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i) out += ", ";
        out += vorn::debug_text(values[i].toStdString());
    }
    return out + "]";
}
}  // namespace

Chip::Chip(std::size_t index, SelectOption option, QWidget* parent)
    : Pressable(parent), option_(std::move(option)) {
    setObjectName(vorn_qt::ids::indexed("chip", index));
    setAccessibleName(option_.label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A disabled chip keeps its look but for the text: it is inert, not dimmed.
    set_mode(option_.disabled ? Mode::Inert : Mode::Active);
    if (option_.disabled) setAccessibleDescription(i18n::tr("state.unavailable"));
}

void Chip::set_look(bool selected, bool check) {
    selected_ = selected;
    check_ = check;
    // The check mark changes the preferred width, so layouts must ask again, not just repaint.
    updateGeometry();
    update();
}

void Chip::a11y_state(QAccessible::State& s) const {
    s.checkable = true;
    // Reports the selection itself, also in single choice where no check mark is drawn.
    s.checked = selected_;
    s.disabled = option_.disabled;
}

theme::Hsla Chip::background() const {
    const auto& c = th().palette;
    // Selection wins over hovering, so a selected chip does not change under the pointer.
    if (selected_) return c.accent;
    return hovered() ? c.hover : c.surface;
}

theme::Hsla Chip::border_color() const {
    const auto& c = th().palette;
    // Focus wins over selection, so keyboard users can see it on a selected chip too.
    if (hasFocus()) return c.focus;
    return selected_ ? c.accent : c.border_strong;
}

theme::Hsla Chip::text_color() const {
    const auto& c = th().palette;
    // Comes before the selection, so a disabled chip has disabled text even when selected.
    if (option_.disabled) return c.fg_disabled;
    return selected_ ? c.on_accent : c.fg_muted;
}

// Counts the same parts that paintEvent() steps over; a part added to one must be added to the
// other. A 40.3 px label without icons needs 40.3 + 2 × 13 = 66.3, rounded up to 67 so that the
// text is not cut.
QSize Chip::sizeHint() const {
    qreal w = QFontMetricsF(chip_font()).horizontalAdvance(option_.label);
    if (check_) w += chip_icon_side() + chip_gap;
    if (option_.icon) w += chip_icon_side() + chip_gap;
    return {static_cast<int>(std::ceil(w + 2 * (side + 1))), chip_height()};
}

void Chip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    buttons::BoxLook look;
    look.background = background();
    look.border = border_color();
    look.radius = 9999;
    buttons::paint_box(p, QRectF(rect()), look);
    // Icons and the check keep the selected or unselected colour even on a disabled chip.
    const QColor mark = (selected_ ? th().palette.on_accent : th().palette.fg_muted).qcolor();
    qreal x = side + 1;
    const int px = static_cast<int>(std::lround(chip_icon_side()));
    // Draws at x and moves x past the icon and its gap, so the check, the option's icon and the
    // label follow one another whichever of them are present.
    auto draw_icon = [&](primitives::IconName icon) {
        // Rounded to a whole position so that the centred icon stays sharp.
        p.drawPixmap(QPointF(x, std::round((height() - px) / 2.0)),
                     primitives::icon_pixmap(primitives::icon_path(icon), px, devicePixelRatioF(), mark));
        x += px + chip_gap;
    };
    if (check_) draw_icon(primitives::IconName::Check);
    if (option_.icon) draw_icon(*option_.icon);
    p.setFont(chip_font());
    p.setPen(text_color().qcolor());
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, option_.label);
}

ChoiceChips::ChoiceChips(std::string_view id, QWidget* parent) : QWidget(parent) {
    vorn_qt::ids::set_id(this, id);
    primitives::set_accessible_role(this, QAccessible::Grouping);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes layouts ask heightForWidth(), as a narrower row wraps into more lines.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ChoiceChips::add_chip(SelectOption option) {
    const std::size_t index = chips_.size();
    // Copied before the option is moved into the chip, since refresh() and the toggle read it from
    // here.
    options_.push_back(option);
    auto* chip = new Chip(index, std::move(option), this);
    // The index stays right because chips are only appended, never removed or reordered.
    connect(chip, &Chip::clicked, this, [this, index] { clicked_chip(index); });
    chips_.push_back(chip);
    chip->show();
    refresh();
}

void ChoiceChips::set_selected(QStringList values) {
    // Values that match no option are kept but light no chip; they take effect if such an option
    // is added later.
    selected_ = std::move(values);
    refresh();
}

void ChoiceChips::set_multiple(bool multiple) {
    multiple_ = multiple;
    refresh();
}

void ChoiceChips::refresh() {
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        const bool on = selected_.contains(options_[i].value);
        // Only multiple choice shows the check mark, and it widens the chip, so the chips are
        // placed again below.
        chips_[i]->set_look(on, on && multiple_);
    }
    place(width(), true);
    updateGeometry();
}

void ChoiceChips::clicked_chip(std::size_t index) {
    const QStringList next = listbox::toggle(options_, selected_, index, multiple_);
    vorn_platform::logging::info("vorn_widgets::forms::chips", "choice chips {}: {}",
                                 vorn_qt::ids::debug_id(this).toStdString(), debug_list(next));
    Q_EMIT changed(next);
}

// Runs the wrapping once for both uses: with apply it moves the chips, without it only the height
// is measured. Chips 60, 50 and 40 wide and 24 high in a width of 120 put two on the first line
// (68 + 50 = 118) and the third at y = 24 + 8 = 32, for a height of 56. No chips give 0.
int ChoiceChips::place(int width, bool apply) const {
    int x = 0, y = 0, line = 0;
    for (auto* chip : chips_) {
        const QSize s = chip->sizeHint();
        // The x > 0 test keeps a chip wider than the whole row on its own line instead of leaving
        // an empty line above it.
        if (x > 0 && x + s.width() > width) {
            x = 0;
            y += line + spacing;
            line = 0;
        }
        if (apply) chip->setGeometry(x, y, s.width(), s.height());
        x += s.width() + spacing;
        line = std::max(line, s.height());
    }
    return y + line;
}

int ChoiceChips::heightForWidth(int width) const { return place(width, false); }

// Prefers one line: 60, 50 and 40 give 150 + 2 × 8 = 166. Placing at that width does not wrap,
// because the last chip ends exactly at 166 and only going beyond it breaks the line.
QSize ChoiceChips::sizeHint() const {
    int w = 0;
    for (auto* chip : chips_) w += chip->sizeHint().width() + (w ? spacing : 0);
    return {w, place(w, false)};
}

void ChoiceChips::resizeEvent(QResizeEvent*) { place(width(), true); }

}  // namespace vorn_widgets::forms
