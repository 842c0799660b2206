/*
 * Shows a colour value as a labelled swatch and turns a pick from its popover into a command on
 * the pane. Values come in through the constructor or set_value, and refresh_trigger brings
 * swatch, label and note in line with them. The way out is build_popover, whose palette and clear
 * button call the pane or the caller's action and then close. Palette entries are made with
 * color_of and matched with it again on a pick, so both ends must keep using the same conversion.
 */
#include "vorn-office/panel/color_field.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "vorn-base/contract.hpp"
#include "vorn-office/lib/office_state.hpp"
#include "vorn-office/panel/command_widgets.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/forms/color/swatch.hpp"
#include "vorn-widgets/overlays/popover.hpp"

namespace vorn_office::panel {

using vorn_widgets::forms::color::swatch::ColorPalette;
using vorn_widgets::forms::color::swatch::ColorSwatch;
using vorn_widgets::theme::Hsla;

// Red sits in bits 16 to 23, green in 8 to 15, blue in 0 to 7; higher bits are ignored. 0xFF8000
// gives 1.0, about 0.502 and 0.
Hsla color_of(std::uint32_t rgb) {
    auto channel = [rgb](int shift) { return static_cast<float>((rgb >> shift) & 0xFF) / 255.0f; };
    return vorn_widgets::theme::hsla_of({channel(16), channel(8), channel(0), 1.0f});
}

// Zeros fill up to six digits, so 0x00A933 reads "#00A933"; the mask keeps higher bits from adding
// more.
QString color_text(std::uint32_t rgb) {
    return QStringLiteral("#%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

// Comparing floats exactly works because the palette was filled by color_of from these same
// constants. Orange, 0xFF8000, gives "16744448".
std::string palette_pick_value(const Hsla& picked) {
    auto at = std::ranges::find_if(kPanelPalette, [&](std::uint32_t rgb) { return color_of(rgb) == picked; });
    if (at == kPanelPalette.end()) vorn::contract_stop("the palette hands back its own colors");
    return std::to_string(*at);
}

ColorField::ColorField(PanelContext& pane, std::string id, ColorValue value, std::optional<ClearAction> clear,
                       QWidget* parent)
    : QWidget(parent), pane_(pane), id_(std::move(id)), value_(std::move(value)), clear_(std::move(clear)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignLeft);
    popover_ = new vorn_widgets::overlays::Popover(
        id_ + "-popover",
        [this](std::function<void()> toggle) {
            // Black is only a start value. refresh_trigger dereferences swatch_, so this builder
            // must have run before the constructor's last line.
            swatch_ = new ColorSwatch(id_ + "-swatch", color_of(0));
            swatch_->set_clickable(true);
            connect(swatch_, &ColorSwatch::clicked, swatch_, std::move(toggle));
            return swatch_;
        },
        [this](std::function<void()> close) { return build_popover(std::move(close)); }, this);
    layout->addWidget(popover_);
    refresh_trigger();
}

// Runs no command, so showing a state the engine reported does not send it back as an edit.
void ColorField::set_value(ColorValue value) {
    value_ = std::move(value);
    refresh_trigger();
}

QString ColorField::shown_text() const { return shown_; }

void ColorField::refresh_trigger() {
    // Automatic and mixed show the transparent swatch; only mixed adds its note behind the popover.
    constexpr vorn_widgets::theme::Hsla transparent{0, 0, 0, 0};
    // Deleting the note also takes it out of the layout; the pointer is cleared because the next
    // refresh deletes it again.
    delete note_;
    note_ = nullptr;
    if (const auto* key = std::get_if<ColorKey>(&value_)) {
        shown_ = office_text(key->key);
        swatch_->set_color(transparent);
    } else if (std::holds_alternative<ColorMixed>(value_)) {
        shown_ = office_text("office.props.mixed");
        swatch_->set_color(transparent);
        note_ = panel_value_field(shown_);
        layout()->addWidget(note_);
    } else {
        const std::uint32_t rgb = std::get<std::uint32_t>(value_);
        shown_ = color_text(rgb);
        swatch_->set_color(color_of(rgb));
    }
    swatch_->set_label(shown_);
}

QWidget* ColorField::build_popover(std::function<void()> close) {
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    auto* palette = new ColorPalette(id_ + "-palette", content);
    for (std::uint32_t rgb : kPanelPalette) palette->add_color(color_text(rgb), color_of(rgb));
    palette->set_columns(5);
    if (const auto* rgb = std::get_if<std::uint32_t>(&value_)) palette->set_selected(color_of(*rgb));
    // The connection ends with the content widget. `close` is copied, as the clear button needs it
    // too.
    connect(palette, &ColorPalette::picked, content, [this, close](Hsla picked) {
        // The field's id is also the command's id, besides being the prefix of its widgets' ids.
        pane_.run(id_, {palette_pick_value(picked)});
        close();
    });
    column->addWidget(palette);
    if (clear_) {
        auto* clear = new vorn_widgets::buttons::Button(id_ + "-clear", clear_->label, content);
        connect(clear, &vorn_widgets::buttons::Button::clicked, content, [this, close] {
            clear_->run();
            close();
        });
        column->addWidget(clear);
    }
    return content;
}

}  // namespace vorn_office::panel
