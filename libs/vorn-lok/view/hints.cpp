#include "vorn-lok/view/hints.hpp"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "vorn-lok/view/lok_view.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_lok::view {

namespace {

constexpr int kPad = 6;
constexpr int kMaxRows = 8;

const vorn_widgets::theme::Palette& theme_palette() { return vorn_widgets::theme::Theme::global().palette; }

void frame(QPainter& p, const QRect& r) {
    p.fillRect(r, theme_palette().overlay.qcolor());
    p.setPen(theme_palette().border.qcolor());
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

}  // namespace

class FormulaHints::Rows : public QWidget {
  public:
    explicit Rows(QWidget* parent) : QWidget(parent) { setObjectName("lok-view-functions"); }

    void set(LokView& view, std::vector<CompletionItem> rows) {
        view_ = &view;
        rows_ = std::move(rows);
        selected_ = view.completion_index;
        QFontMetrics m(font());
        int w = 0;
        for (const CompletionItem& r : rows_) {
            int line = m.horizontalAdvance(QString::fromStdString(*r.label()));
            if (r.detail()) line += kPad * 2 + m.horizontalAdvance(QString::fromStdString(**r.detail()));
            w = std::max(w, line);
        }
        int shown = std::min<int>(static_cast<int>(rows_.size()), kMaxRows);
        setFixedSize(std::min(w, 600) + kPad * 2, shown * row_height() + 2);
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        frame(p, rect());
        int first = std::max(0, static_cast<int>(selected_) - kMaxRows + 1);
        QFontMetrics m(font());
        for (int i = first; i < static_cast<int>(rows_.size()) && i < first + kMaxRows; ++i) {
            QRect row(1, 1 + (i - first) * row_height(), width() - 2, row_height());
            if (static_cast<std::size_t>(i) == selected_) p.fillRect(row, theme_palette().selection.qcolor());
            p.setPen(theme_palette().fg.qcolor());
            QString label = QString::fromStdString(*rows_[i].label());
            p.drawText(row.adjusted(kPad, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, label);
            if (rows_[i].detail()) {
                p.setPen(theme_palette().fg_muted.qcolor());
                QRect rest = row.adjusted(kPad * 3 + m.horizontalAdvance(label), 0, -kPad, 0);
                p.drawText(
                    rest, Qt::AlignVCenter | Qt::AlignLeft,
                    m.elidedText(QString::fromStdString(**rows_[i].detail()), Qt::ElideRight, rest.width()));
            }
        }
    }

    void mousePressEvent(QMouseEvent* e) override {
        int first = std::max(0, static_cast<int>(selected_) - kMaxRows + 1);
        int row = first + (static_cast<int>(e->position().y()) - 1) / row_height();
        if (view_ && row >= 0 && row < static_cast<int>(rows_.size())) {
            on_completion_picked(*view_, static_cast<std::size_t>(row));
        }
        e->accept();
    }

  private:
    int row_height() const { return QFontMetrics(font()).height() + kPad; }

    QPointer<LokView> view_;
    std::vector<CompletionItem> rows_;
    std::size_t selected_ = 0;
};

class FormulaHints::Usage : public QWidget {
  public:
    explicit Usage(QWidget* parent) : QWidget(parent) { setObjectName("lok-view-usage"); }

    void set(Signature signature) {
        signature_ = std::move(signature);
        QFontMetrics m(font());
        QFont bold = font();
        bold.setBold(true);
        int w = QFontMetricsF(bold).horizontalAdvance(QString::fromStdString(signature_.label)) + 1;
        int h = m.height() + kPad;
        if (signature_.description) {
            w = std::max(w, m.horizontalAdvance(QString::fromStdString(*signature_.description)));
            h += m.height();
        }
        setFixedSize(std::min(w, 600) + kPad * 2, h + kPad);
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        frame(p, rect());
        const std::string& label = signature_.label;
        QString before = QString::fromStdString(label.substr(0, signature_.active_start));
        QString active = QString::fromStdString(
            label.substr(signature_.active_start, signature_.active_end - signature_.active_start));
        QString after = QString::fromStdString(label.substr(signature_.active_end));
        QFont bold = font();
        bold.setBold(true);
        QFontMetrics m(font());
        int x = kPad;
        int y = kPad / 2 + m.ascent() + kPad / 2;
        p.setPen(theme_palette().fg.qcolor());
        p.drawText(x, y, before);
        x += m.horizontalAdvance(before);
        p.setFont(bold);
        p.drawText(x, y, active);
        x += QFontMetrics(bold).horizontalAdvance(active);
        p.setFont(font());
        p.drawText(x, y, after);
        if (signature_.description) {
            p.setPen(theme_palette().fg_muted.qcolor());
            p.drawText(kPad, y + m.height(), QString::fromStdString(*signature_.description));
        }
    }

  private:
    Signature signature_;
};

FormulaHints::FormulaHints(QWidget* parent)
    : QWidget(parent), rows_(new Rows(this)), usage_(new Usage(this)) {
    setObjectName("lok-view-hints");
    hide();
}

void FormulaHints::show_for(LokView& view, QPoint corner) {
    std::optional<Signature> signature;
    if (view.shown.functions.empty()) signature = parse_function_usage(view.shown.formula_usage);
    if (view.shown.functions.empty() && !signature) {
        hide();
        return;
    }
    QWidget* shown = nullptr;
    if (!view.shown.functions.empty()) {
        rows_->set(view, formula_hint_items(view.shown.functions));
        usage_->hide();
        shown = rows_;
    } else {
        usage_->set(std::move(*signature));
        rows_->hide();
        shown = usage_;
    }
    shown->move(0, 0);
    shown->show();
    setFixedSize(shown->size());
    move(corner);
    show();
    raise();
}

}  // namespace vorn_lok::view
