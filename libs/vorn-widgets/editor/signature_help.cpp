/*
 * Builds the signature popup and keeps its widgets in step with the host's signatures, active
 * signature and active parameter. The setters for these store their value and call refresh, which
 * rewrites the header, label and documentation from the signature shown. The paging buttons change
 * nothing themselves: they pass the wanted index to the select callback, and the popup moves when
 * the host calls set_active. Everything relies on the signature list never being empty.
 */
#include "vorn-widgets/editor/signature_help.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "vorn-base/contract.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/icon_button.hpp"
#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/forms/code.hpp"
#include "vorn-widgets/theme/theme.hpp"
#include "vorn-widgets/typography/styled_text.hpp"

namespace vorn_widgets::editor::hints {

namespace {


qreal text_px() { return 12 * th().text_scale; }

// Pixel sizes are whole numbers, so the scaled size is rounded: a scale of 1.1 gives 13.2 and then
// 13. The font is built from the theme on each call, so refresh picks up a changed scale or
// family.
QFont code_font() {
    QFont f(QString::fromStdString(th().code_font));
    f.setPixelSize(static_cast<int>(std::lround(text_px())));
    return f;
}

}  // namespace

SignatureHelp::SignatureHelp(std::string_view id, std::vector<Signature> signatures, QWidget* parent)
    : Panel(parent),
      header_(new QWidget(body())),
      counter_(new typography::StyledText(header_)),
      label_(new typography::StyledText(body())),
      documentation_(new typography::StyledText(body())) {
    // An empty list must stop here: shown() subtracts one from the size, which would wrap around
    // at zero, and refresh indexes the list with the result.
    if (signatures.empty()) vorn::contract_stop("signature help shows at least one signature");
    signatures_ = std::move(signatures);
    vorn_qt::ids::set_id(this, id);
    // The shadow's room is added so that the limit applies to the panel itself and not to panel
    // plus shadow.
    setMaximumWidth(max_width + shadow_room().left() + shadow_room().right());

    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(4);

    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* previous = new buttons::IconButton("previous", primitives::IconName::ChevronUp, header_);
    counter_->set_color_token("fg_subtle");
    auto* next = new buttons::IconButton("next", primitives::IconName::ChevronDown, header_);
    // A hint never takes the keyboard from the text it describes.
    for (auto* b : {previous, next}) {
        b->set_size(buttons::Size::Small);
        b->setFocusPolicy(Qt::NoFocus);
    }
    row->addWidget(previous, 0, Qt::AlignVCenter);
    row->addWidget(counter_, 0, Qt::AlignVCenter);
    row->addWidget(next, 0, Qt::AlignVCenter);
    row->addStretch(1);
    connect(previous, &buttons::IconButton::clicked, this, [this] { page(false); });
    connect(next, &buttons::IconButton::clicked, this, [this] { page(true); });

    documentation_->set_color_token("fg_muted");
    vorn_qt::ids::set_id(counter_, "counter");
    vorn_qt::ids::set_id(label_, "signature");
    vorn_qt::ids::set_id(documentation_, "documentation");
    column->addWidget(header_);
    column->addWidget(label_);
    column->addWidget(documentation_);
    // The label's syntax colours are taken when it is styled: a new palette styles it again.
    connect(&th(), &theme::Theme::changed, this, &SignatureHelp::refresh);
    refresh();
}

// The active signature and parameter indices are kept, so a host that switches to another function
// sets them again where they differ.
void SignatureHelp::set_signatures(std::vector<Signature> signatures) {
    if (signatures.empty()) vorn::contract_stop("signature help shows at least one signature");
    signatures_ = std::move(signatures);
    refresh();
}

// Stored as given, even past the end. The limit is applied on reading, so the index counts again
// if a longer list arrives.
void SignatureHelp::set_active(std::size_t index) {
    active_ = index;
    refresh();
}

void SignatureHelp::set_active_parameter(std::size_t index) {
    active_parameter_ = index;
    refresh();
}

void SignatureHelp::set_on_select(std::function<void(std::size_t)> on_select) {
    on_select_ = std::move(on_select);
}

// An active index of 7 with three signatures gives 2, the last one.
std::size_t SignatureHelp::shown() const { return std::min(active_, signatures_.size() - 1); }

QString SignatureHelp::counter_text() const {
    if (signatures_.size() < 2) return {};
    return QString("%1/%2").arg(shown() + 1).arg(signatures_.size());
}

std::vector<typography::Highlight> SignatureHelp::label_runs() const {
    const Signature& s = signatures_[shown()];
    std::vector<typography::Highlight> highlights =
        forms::code::highlight_code(s.label, forms::code::generic_language());
    // An index past the parameters marks nothing, which is also the case for a signature without
    // parameters.
    if (active_parameter_ < s.parameters.size()) {
        const ByteRange r = s.parameters[active_parameter_];
        typography::HighlightStyle mark;
        mark.font_weight = 700;
        mark.underline = typography::LineStyle{th().palette.fg, 1, false};
        // Added after the syntax highlights it overlaps. The mark sets no colour, so the parameter
        // keeps its syntax colour under the bold and the underline.
        highlights.push_back({r.start, r.end, mark});
    }
    return typography::hint_text_runs(highlights);
}

// Counts from the signature shown rather than the stored index, and wraps both ways. With three
// signatures, forward from 2 asks for 0 and back from 0 asks for (0 + 3 - 1) % 3 = 2.
void SignatureHelp::page(bool forward) {
    if (!on_select_) return;
    const std::size_t count = signatures_.size();
    on_select_(forward ? (shown() + 1) % count : (shown() + count - 1) % count);
}

// Fonts are set again each time because a theme change ends here too. The label and its runs must
// come from the same signature, as the runs are offsets into that label.
void SignatureHelp::refresh() {
    const Signature& s = signatures_[shown()];
    header_->setVisible(signatures_.size() >= 2);
    counter_->set_text_font(buttons::ui_font(12, QFont::Normal));
    counter_->set_text(counter_text().toStdString());
    label_->set_text_font(code_font());
    label_->set_text(s.label, label_runs());
    documentation_->setVisible(s.documentation.has_value());
    documentation_->set_text_font(buttons::ui_font(12, QFont::Normal));
    documentation_->set_text(s.documentation.value_or(""));
}

}  // namespace vorn_widgets::editor::hints
