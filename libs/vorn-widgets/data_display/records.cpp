#include "vorn-widgets/data_display/records.hpp"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/paint.hpp"
#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/layout/collapse.hpp"
#include "vorn-widgets/primitives/accessible.hpp"
#include "vorn-widgets/primitives/disclosure.hpp"
#include "vorn-widgets/primitives/tone_label.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::data_display::records {

namespace {

constexpr const char* target = "vorn_widgets::data_display::records";

// How a label and its value share a row: side by side while both fit (the label at its width, the value
// at least at its minimum), else the value on a line of its own under the label.
struct RowShape {
    QMargins padding;
    int label_width = 0;  // 0: the label's own width (stacked rows)
    int gap_x = 0, gap_y = 0;
    int value_min = 0;
    int min_height = 0;
    bool stacked = false;    // always one above the other
    bool align_end = false;  // side by side, items sit on the row's bottom instead of its middle
    bool rule = false;       // a 1 px `border` rule along the bottom
};

class WrapRow : public QWidget {
  public:
    WrapRow(RowShape shape, QWidget* label, QWidget* value, QWidget* parent)
        : QWidget(parent), shape_(shape), label_(label), value_(value) {
        label_->setParent(this);
        value_->setParent(this);
        label_->show();
        value_->show();
        QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
        p.setHeightForWidth(true);
        setSizePolicy(p);
    }

    bool wrapped(int width) const {
        if (shape_.stacked) return true;
        const int inner = width - shape_.padding.left() - shape_.padding.right();
        return inner < shape_.label_width + shape_.gap_x + shape_.value_min;
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override {
        const int w = shape_.padding.left() + shape_.label_width + shape_.gap_x +
                      std::max(shape_.value_min, value_->sizeHint().width()) + shape_.padding.right();
        return {w, heightForWidth(w)};
    }
    // Any width down to nothing; the height is the least the row takes (at its preferred width), since the
    // height at a zero width (every word of the label on a line of its own) would be taken as a floor by
    // the layouts and scroll areas around it, which then scroll or squeeze the rows; the real height at the
    // width given comes from heightForWidth.
    QSize minimumSizeHint() const override { return {0, heightForWidth(sizeHint().width())}; }

  protected:
    void resizeEvent(QResizeEvent*) override { arrange(width(), true); }
    // The row lays its two out by hand: a label or value whose size hint changed (a value that wrapped to
    // more lines) is passed on to the row's own parent and placed again.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            arrange(width(), true);
        }
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent*) override {
        if (shape_.rule) QPainter(this).fillRect(0, height() - 1, width(), 1, th().palette.border.qcolor());
    }

  private:
    // Within the widget's own minimum and maximum, as Qt's layouts keep them: a field that fixes its height
    // (a text field's control height) may hint less than that.
    static int height_of(const QWidget* w, int width) {
        const int h = w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
        return std::clamp(h, w->minimumHeight(), w->maximumHeight());
    }

    // Lays the two out for `width` (when `place`) and returns the row's height.
    int arrange(int width, bool place) const {
        const QMargins& pad = shape_.padding;
        const int inner = std::max(0, width - pad.left() - pad.right());
        const int rule = shape_.rule ? 1 : 0;
        if (wrapped(width)) {
            const int lw = shape_.label_width > 0 ? std::min(shape_.label_width, inner) : inner;
            const int lh = height_of(label_, lw);
            const int vw = std::max(inner, std::min(shape_.value_min, inner));
            const int vh = height_of(value_, vw);
            const int content = lh + shape_.gap_y + vh;
            const int h = std::max(shape_.min_height, pad.top() + content + pad.bottom() + rule);
            if (place) {
                const int top = pad.top() + (h - rule - pad.top() - pad.bottom() - content) / 2;
                label_->setGeometry(pad.left(), top, lw, lh);
                value_->setGeometry(pad.left(), top + lh + shape_.gap_y, vw, vh);
            }
            return h;
        }
        const int lw = shape_.label_width;
        const int vw = inner - lw - shape_.gap_x;
        const int lh = height_of(label_, lw), vh = height_of(value_, vw);
        const int content = std::max(lh, vh);
        const int h = std::max(shape_.min_height, pad.top() + content + pad.bottom() + rule);
        if (place) {
            const int area = h - rule - pad.top() - pad.bottom();
            auto y = [&](int ih) { return pad.top() + (shape_.align_end ? area - ih : (area - ih) / 2); };
            label_->setGeometry(pad.left(), y(lh), lw, lh);
            value_->setGeometry(pad.left() + lw + shape_.gap_x, y(vh), vw, vh);
        }
        return h;
    }

    RowShape shape_;
    QWidget* label_;
    QWidget* value_;
};

// A group's wrapper; every group after the first has a 1 px `border` rule on top.
class GroupBox : public QWidget {
  public:
    GroupBox(bool rule, QWidget* parent) : QWidget(parent), rule_(rule) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        if (rule_) QPainter(this).fillRect(0, 0, width(), 1, th().palette.border.qcolor());
    }

  private:
    bool rule_;
};

QVBoxLayout* column(QWidget* w, QMargins margins = {}) {
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(margins);
    l->setSpacing(0);
    return l;
}

}  // namespace

int row_height() { return 24 + 4 * static_cast<int>(th().density); }

// ---- property grid ----------------------------------------------------------------------------------------

GroupHeader::GroupHeader(const QString& title, bool open, QWidget* parent)
    : Pressable(parent), title_(title), open_(open) {
    vorn_qt::ids::set_id(this, ("group-" + title).toStdString());
    setAccessibleName(title);
    set_mode(Mode::Active);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(4);
    chevron_ = new primitives::Disclosure(("chevron-" + title).toStdString(), open,
                                          primitives::IconSize::Small, this);
    chevron_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron_);
    auto* label = new primitives::ToneLabel(title, &theme::Palette::fg, 12, QFont::DemiBold, this);
    label->setWordWrap(false);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(label, 1);
    setFixedHeight(row_height());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void GroupHeader::set_open(bool open) {
    open_ = open;
    chevron_->set_open(open);
}

QSize GroupHeader::sizeHint() const { return {QWidget::sizeHint().width(), row_height()}; }

void GroupHeader::a11y_state(QAccessible::State& s) const {
    s.expandable = true;
    s.expanded = open_;
}

void GroupHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (hovered()) p.fillRect(rect(), th().palette.hover.qcolor());
    // Reached by the keyboard, the header shows the kit's focus ring.
    if (hasFocus()) {
        p.setRenderHint(QPainter::Antialiasing);
        buttons::paint_box(p, QRectF(rect()), {theme::Hsla{}, th().palette.focus, 6 * th().radius_scale});
    }
}

PropertyGrid::PropertyGrid(std::string_view id, QWidget* parent) : QWidget(parent) {
    vorn_qt::ids::set_id(this, id);
    column(this);
}

std::optional<bool> PropertyGrid::is_open(const QString& title) const {
    const auto it = folds_.find(title);
    if (it == folds_.end()) return std::nullopt;
    return it->second.state.value;
}

void PropertyGrid::set_groups(std::vector<PropertyGroup> groups) {
    // Every fold state first, so two groups with one title share one.
    std::map<QString, Fold> folds;
    for (const auto& g : groups) {
        if (folds.count(g.title)) continue;
        auto old = folds_.find(g.title);
        Fold f{old != folds_.end() ? old->second.state : motion::Seeded(g.initially_open), {}, {}};
        f.state.track(g.initially_open);
        folds.emplace(g.title, std::move(f));
    }
    folds_ = std::move(folds);

    delete body_;
    body_ = new QWidget(this);
    auto* groups_box = column(body_);
    const int h = row_height();
    for (std::size_t gi = 0; gi < groups.size(); ++gi) {
        auto& g = groups[gi];
        Fold& fold = folds_.at(g.title);
        auto* wrapper = new GroupBox(gi > 0, body_);
        auto* wl = column(wrapper, QMargins(0, gi > 0 ? 1 : 0, 0, 0));
        auto* header = new GroupHeader(g.title, fold.state.value, wrapper);
        const QString title = g.title;
        connect(header, &GroupHeader::clicked, this, [this, title] { toggle(title); });
        wl->addWidget(header);
        auto* rows = new QWidget();
        auto* rl = column(rows, QMargins(0, 0, 0, 4));
        for (auto& r : g.rows) {
            RowShape shape;
            shape.padding = QMargins(24, 2, 8, 2);
            shape.label_width = 104;
            shape.gap_x = 12;
            shape.gap_y = 4;
            shape.value_min = 136;
            shape.min_height = h;
            auto* label = new primitives::ToneLabel(r.label, &theme::Palette::fg_muted, 12);
            rl->addWidget(new WrapRow(shape, label, r.value, rows));
        }
        auto* body = new layout::collapse::Collapsible(("rows-" + g.title).toStdString(), rows,
                                                       fold.state.value, wrapper);
        wl->addWidget(body);
        fold.headers.push_back(header);
        fold.bodies.push_back(body);
        groups_box->addWidget(wrapper);
    }
    layout()->addWidget(body_);
}

void PropertyGrid::toggle(const QString& title) {
    Fold& fold = folds_.at(title);
    fold.state.value = !fold.state.value;
    vorn_platform::logging::info(target, "property grid: {} {}", title.toStdString(),
                                 fold.state.value ? "opened" : "folded");
    for (auto* header : fold.headers) header->set_open(fold.state.value);
    for (auto* body : fold.bodies) body->set_open(fold.state.value);
}

// ---- description list -------------------------------------------------------------------------------------

DescriptionList::DescriptionList(QWidget* parent) : QWidget(parent) { column(this); }

void DescriptionList::set_stacked(bool stacked) {
    stacked_ = stacked;
    rebuild();
}

void DescriptionList::set_divided(bool divided) {
    divided_ = divided;
    rebuild();
}

void DescriptionList::set_entries(std::vector<DescriptionEntry> entries) {
    for (auto& e : entries_) delete e.description;
    entries_ = std::move(entries);
    rebuild();
}

void DescriptionList::rebuild() {
    // The descriptions outlive the rows they were laid out in.
    for (auto& e : entries_) e.description->setParent(nullptr);
    delete body_;
    body_ = new QWidget(this);
    auto* rows = column(body_);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const auto& e = entries_[i];
        RowShape shape;
        shape.padding = QMargins(0, 8, 0, 8);
        shape.stacked = stacked_;
        shape.gap_y = 2;
        shape.gap_x = 16;
        shape.label_width = stacked_ ? 0 : 160;
        shape.value_min = stacked_ ? 0 : 80;
        shape.align_end = true;
        shape.rule = divided_ && i + 1 < entries_.size();
        auto* term = new primitives::ToneLabel(e.term, &theme::Palette::fg_muted, stacked_ ? 12 : 13);
        auto* row = new WrapRow(shape, term, e.description, body_);
        if (e.plain_text) {
            const QString name = e.term + ": " + *e.plain_text;
            vorn_qt::ids::set_id(row, name.toStdString());
            primitives::set_accessible_role(row, QAccessible::StaticText);
            row->setAccessibleName(name);
        } else {
            vorn_qt::ids::set_id(row, vorn_qt::ids::indexed("description", i).toStdString());
        }
        rows->addWidget(row);
    }
    layout()->addWidget(body_);
}

}  // namespace vorn_widgets::data_display::records
