/*
 * Wires and draws a one-line edit: the constructor makes sure that the Enter action exists and
 * turns it into submitted(), and paintEvent() puts border and surface under Qt's own text drawing.
 * The field does not judge its text; the owner calls set_invalid() and the next paint shows it.
 */
#include "vorn-widgets/overlays/line_field.hpp"

#include <QPainter>
#include <QPainterPath>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/actions.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::overlays {

namespace {
theme::Theme& th() { return theme::Theme::global(); }
}  // namespace

void line_field_keys() {
    static const bool bound = [] {
        namespace actions = vorn_qt::actions;
        // An action already declared elsewhere is neither declared nor bound a second time.
        if (!actions::is_declared("vorn_input::Enter")) {
            actions::declare("vorn_input::Enter");
            actions::keymap().bind("enter", "vorn_input::Enter", "VornInput");
        }
        return true;
    }();
    (void)bound;
}

LineField::LineField(QString text, QWidget* parent) : QLineEdit(std::move(text), parent) {
    line_field_keys();
    vorn_qt::ids::set_id(this, "vorn-text-input");
    vorn_qt::actions::set_key_context(this, "VornInput");
    vorn_qt::actions::on_action(this, "vorn_input::Enter", [this] {
        vorn_platform::logging::info("vorn_widgets::overlays::dialogs", "text input: submitted");
        // Sent for empty and invalid text too; the receiver decides.
        Q_EMIT submitted();
        return true;
    });
    setFrame(false);
    setTextMargins(8, 0, 8, 0);
    setMinimumHeight(30);
}

void LineField::set_invalid(bool invalid) {
    invalid_ = invalid;
    update();
}

void LineField::paintEvent(QPaintEvent* event) {
    {
        // This painter must end before QLineEdit::paintEvent() starts its own on the same widget,
        // hence the inner block.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& pal = th().palette;
        const QColor border = invalid_     ? pal.danger.qcolor()
                              : hasFocus() ? pal.focus.qcolor()
                                           : pal.border_strong.qcolor();
        const qreal radius = 6 * th().radius_scale;
        QPainterPath outer;
        outer.addRoundedRect(QRectF(rect()), radius, radius);
        p.fillPath(outer, border);
        QPainterPath inner;
        // Inset by 1 on each side, the inner shape leaves a ring of the border colour; at a radius
        // scale of 1 the radii are 6 and 5.
        inner.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius - 1, radius - 1);
        p.fillPath(inner, pal.surface.qcolor());
    }
    QPalette qp = palette();
    qp.setColor(QPalette::Text, th().palette.fg.qcolor());
    // An opaque base could cover the surface painted above.
    qp.setColor(QPalette::Base, Qt::transparent);
    qp.setColor(QPalette::Highlight, th().palette.selection.qcolor());
    setPalette(qp);
    QLineEdit::paintEvent(event);
}

}  // namespace vorn_widgets::overlays
