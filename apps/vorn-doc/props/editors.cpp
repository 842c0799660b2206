/*
 * Builds the property pane's editors: toggles, number fields, style selects and buttons. Each
 * editor reads command states through Props when it is built and again in refresh(), and sends
 * changes back from its click or commit handlers. Small functions parse the states and convert
 * units between what the engine reports, what a field shows and what a command takes. The factory
 * functions hand the private classes out as plain Editor pointers. Editors keep Props by
 * reference, so it must outlive them.
 */
#include "vorn-doc/props/editors.hpp"

#include <QHBoxLayout>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "vorn-doc/props/page.hpp"
#include "vorn-doc/props/units.hpp"
#include "vorn-office/lib/office_state.hpp"
#include "vorn-office/panel/command_widgets.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/group.hpp"
#include "vorn-widgets/forms/number_input.hpp"
#include "vorn-widgets/forms/select.hpp"
#include "vorn-widgets/primitives/tooltip.hpp"

namespace vorn_doc::props {

using vorn_office::office_text;
using vorn_office::panel::kMixed;
using vorn_widgets::buttons::Button;
using vorn_widgets::buttons::ToggleButton;
using vorn_widgets::forms::NumberInput;
using vorn_widgets::forms::Select;
using vorn_widgets::forms::SelectOption;

namespace {

constexpr std::string_view kEmDash = "\u2014";
constexpr int kFieldMaxWidth = 8 * 16;  // 8 rem

// Passes the length along, so the view need not end in a null character.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A toggle with a text face. The kit's toggle draws the face it was made with, so a new text makes a new
// toggle in the old one's place.
class TextToggle {
  public:
    // Only stores its arguments. The button is made by the first show(), and by then `owner` must
    // have a layout; that is why editors can construct this member before they call editor_row.
    TextToggle(QWidget* owner, std::string id, std::function<void()> on_click)
        : owner_(owner), id_(std::move(id)), on_click_(std::move(on_click)) {}

    // Returns the toggle now standing, which is a new object whenever the text differs from the
    // last one. Callers should use the returned pointer at once and not keep it across refreshes.
    ToggleButton* show(const QString& text) {
        if (toggle_ && text == text_) return toggle_;
        auto* next = new ToggleButton(id_, id_, text, std::nullopt, owner_);
        if (toggle_) {  // the old toggle's own click may be what got us here
            delete owner_->layout()->replaceWidget(toggle_, next);  // the old item is ours to delete
            toggle_->hide();
            // The old toggle stays a child of the owner until the event loop deletes it. Without
            // its name, a lookup by object name no longer finds it.
            toggle_->setObjectName(QString());
            toggle_->deleteLater();
        } else {
            owner_->layout()->addWidget(next);
        }
        next->show();
        // The handler captures this TextToggle, so the object must stay at its address for as long
        // as the owner can receive clicks.
        QObject::connect(next, &ToggleButton::toggled, owner_, [this](bool) { on_click_(); });
        toggle_ = next;
        text_ = text;
        return toggle_;
    }
    ToggleButton* toggle() const { return toggle_; }

  private:
    QWidget* owner_;
    std::string id_;
    std::function<void()> on_click_;
    ToggleButton* toggle_ = nullptr;
    QString text_;
};

// One half of the portrait and landscape pair. Both halves compare the shown page with their own
// orientation, so with no page known neither is selected.
class OrientationToggle : public Editor {
  public:
    OrientationToggle(Props& props, bool landscape, QWidget* parent)
        : Editor(parent),
          props_(props),
          landscape_(landscape),
          key_(landscape ? "doc.props.landscape" : "doc.props.portrait"),
          toggle_(this, key_, [this] { props_.choose_orientation(landscape_); }) {
        editor_row(this);
        refresh();
    }
    void refresh() override {
        const auto shown = props_.shown_page();
        toggle_.show(office_text(key_))->set_selected(shown && shown->landscape == landscape_);
    }

  private:
    Props& props_;
    bool landscape_;
    // Must stay declared before toggle_: members are built in declaration order, and toggle_'s
    // initialiser reads this key.
    std::string key_;
    TextToggle toggle_;
};

// Shows and flips one bit of the header or footer layout number. HeaderFooterRow makes two of
// these, bit 1 for the first page and bit 2 for odd and even pages. The spec is kept by reference
// and must outlive the editor.
class LayoutToggle : public Editor {
  public:
    LayoutToggle(Props& props, const HeaderFooterSpec& spec, std::int32_t bit, std::string_view label_key,
                 QWidget* parent)
        : Editor(parent),
          props_(props),
          spec_(spec),
          bit_(bit),
          label_key_(label_key),
          toggle_(this, fmt::format("{}-{}", spec.layout_command, bit), [this] { click(); }) {
        editor_row(this);
        refresh();
    }
    void refresh() override {
        const auto layout = layout_value(props_.state(spec_.layout_state));
        ToggleButton* t = toggle_.show(office_text(label_key_));
        // An unreadable layout disables the toggle and gives the reason as its tooltip, since
        // there is no number to flip a bit in.
        t->set_disabled(!layout);
        t->set_selected(layout && (*layout & bit_) != 0);
        t->set_tooltip(layout ? std::nullopt : std::optional(office_text(spec_.reason_key)));
    }

  private:
    void click() {
        const auto layout = layout_value(props_.state(spec_.layout_state));
        if (!layout) return;
        // The exclusive or changes this toggle's bit and leaves the other alone: layout 1 with bit
        // 2 becomes 3, and a second click makes it 1 again. The number is read afresh at the
        // click, so the other toggle's latest change is kept if the state already reports it.
        props_.run(spec_.layout_command, {fmt::format("{}", *layout ^ bit_)});
    }

    Props& props_;
    const HeaderFooterSpec& spec_;
    std::int32_t bit_;
    std::string_view label_key_;
    TextToggle toggle_;
};

// An on/off switch followed by two layout toggles. The switch sends the opposite of what on() says
// at the moment of the click, not of what was last drawn.
class HeaderFooterRow : public Editor {
  public:
    HeaderFooterRow(Props& props, const HeaderFooterSpec& spec, QWidget* parent)
        : Editor(parent),
          props_(props),
          spec_(spec),
          holder_(new QWidget(this)),
          switch_(holder_, std::string(spec.switch_command),
                  [this] { props_.run(spec_.switch_command, {on() ? "false" : "true"}); }) {
        QLayout* layout = vorn_office::panel::row_layout(this);
        // The holder needs its layout before refresh_switch(), because the first show() adds the
        // switch to that layout.
        editor_row(holder_);
        refresh_switch();
        first_ = new LayoutToggle(props, spec, 1, "doc.props.first_page", this);
        odd_even_ = new LayoutToggle(props, spec, 2, "doc.props.odd_even", this);
        layout->addWidget(holder_);
        layout->addWidget(first_);
        layout->addWidget(odd_even_);
    }
    void refresh() override {
        refresh_switch();
        first_->refresh();
        odd_even_->refresh();
    }

  private:
    bool on() const {
        return header_footer_on(props_.state(spec_.switch_state), props_.state(spec_.insert_state),
                                props_.state(".uno:PageStyleName"));
    }
    void refresh_switch() {
        const bool is_on = on();
        switch_.show(office_text(is_on ? "doc.props.on" : "doc.props.off"))->set_selected(is_on);
    }

    Props& props_;
    const HeaderFooterSpec& spec_;
    QWidget* holder_;  // the switch's own row, in which a new face replaces the old
    TextToggle switch_;
    LayoutToggle* first_ = nullptr;
    LayoutToggle* odd_even_ = nullptr;
};

// Three fixed choices. Their faces never change, so plain toggles do without TextToggle's
// replacing.
class ColumnChoices : public Editor {
  public:
    ColumnChoices(Props& props, QWidget* parent) : Editor(parent), props_(props) {
        QLayout* layout = vorn_office::panel::row_layout(this);
        for (int n = 1; n <= 3; ++n) {
            auto* t = new ToggleButton(fmt::format("doc-props-columns-{}", n), std::to_string(n),
                                       QString::number(n), std::nullopt, this);
            connect(t, &ToggleButton::toggled, this,
                    [this, n](bool) { props_.run("page.columns", {std::to_string(n)}); });
            layout->addWidget(t);
            toggles_.push_back(t);
        }
        refresh();
    }
    void refresh() override {
        // Compared as text: "2" selects the second toggle, while a missing state or any text other
        // than "1", "2" or "3" selects none.
        const auto state = props_.state(".uno:PageColumnType");
        for (std::size_t i = 0; i < toggles_.size(); ++i)
            toggles_[i]->set_selected(state && *state == std::to_string(i + 1));
    }

  private:
    Props& props_;
    std::vector<ToggleButton*> toggles_;
};

// What a number field is for: where its value comes from, how it shows, and where a change goes.
struct NumberSettings {
    std::string id;
    double minimum = 0;
    double maximum = 0;
    double step = 1;
    unsigned decimals = 0;
    std::function<std::optional<double>()> value;  // none: the em dash
    // A view, not a copy: the text behind it has to outlive the editor.
    std::string_view state;                        // the state it is read from
    // Receives the number in the unit the field shows; the callee converts it.
    std::function<void(double)> commit;
    bool mixed_note = true;  // the mixed marker shows "Mixed" rather than the em dash
};

// A number field, or in its place "Mixed" or an em dash; the dash of a state this engine never pushes is
// greyed out with the reason as its tooltip.
class NumberEditor : public Editor {
  public:
    // Creates both faces, the input and the note, and leaves it to refresh() to show exactly one
    // of them.
    NumberEditor(Props& props, NumberSettings settings, QWidget* parent)
        : Editor(parent), props_(props), settings_(std::move(settings)) {
        auto* layout = editor_row(this);
        setMaximumWidth(kFieldMaxWidth);
        input_ = new NumberInput(settings_.id, 0, this);
        input_->set_range(settings_.minimum, settings_.maximum);
        input_->set_step(settings_.step);
        input_->set_precision(settings_.decimals);
        input_->set_on_commit([this](double v) {
            settings_.commit(v);
            // Puts the field back to what value() returns, so the typed number does not stay
            // merely because it was typed.
            refresh();
        });
        note_box_ = new QWidget(this);
        editor_row(note_box_);
        // note_text_ already holds the em dash from its member initialiser. Text and field thus
        // agree from the start, and the first refresh builds a new note only for other text.
        note_ = vorn_office::panel::panel_value_field(note_text_, note_box_);
        note_box_->layout()->addWidget(note_);
        layout->addWidget(input_, 1);
        layout->addWidget(note_box_);
        // The field's height whichever stands: the grid's rows keep the height they were first given.
        setMinimumHeight(input_->sizeHint().height());
        refresh();
    }
    NumberInput* input() const { return input_; }

    void refresh() override {
        const auto state = props_.state(settings_.state);
        std::optional<QString> note;
        std::optional<double> value;
        // Tested before value(), so that a mixed state is named as such and not shown as a value
        // that could not be read.
        const bool mixed = settings_.mixed_note && state && *state == kMixed;
        if (mixed)
            note = office_text("office.props.mixed");
        else if (value = settings_.value(); !value)
            note = q(kEmDash);
        input_->setVisible(!note);
        note_box_->setVisible(note.has_value());
        // Only the dash can carry a reason. "Mixed" is a state that was read, so its note stays
        // enabled and without a tooltip.
        const auto reason = note && !mixed ? unread_reason(settings_.state) : std::nullopt;
        vorn_qt::ids::set_id(note_box_, reason ? settings_.id + "-why" : std::string());
        vorn_widgets::primitives::attach_tooltip(note_box_, reason ? office_text(*reason) : QString());
        note_box_->setEnabled(!reason);
        if (note) {
            // Made anew only when its text changes: the pane refreshes with every state the view applies,
            // and a new field lays the whole pane out again.
            if (*note != note_text_) {
                // Deleting a widget also removes it from its layout, so the new note becomes the
                // only item in the box.
                delete note_;
                note_ = vorn_office::panel::panel_value_field(*note, note_box_);
                note_box_->layout()->addWidget(note_);
                note_text_ = *note;
            }
            note_->show();
        } else {
            // Safe to dereference: `note` stays empty only when value() returned a number.
            input_->set_value(*value);
        }
    }

  private:
    Props& props_;
    NumberSettings settings_;
    NumberInput* input_;
    QWidget* note_box_;
    QWidget* note_;
    QString note_text_ = q(kEmDash);
};

// Completes the settings for one half of a state that holds two values; `second` picks the half
// both for reading and for writing. `shown` turns the engine's number into the field's unit and
// `to_twips` turns a typed number into the command's unit. The lambdas keep `field` by reference,
// so it must outlive the editor.
Editor* pair_number_field(Props& props, const PairField& field, bool second, NumberSettings settings,
                          double (*shown)(std::int32_t), std::int32_t (*to_twips)(double), QWidget* parent) {
    settings.state = field.key;
    settings.value = [&props, field, second, shown]() -> std::optional<double> {
        const auto pair = props.pair_value(field.key);
        if (!pair) return std::nullopt;
        return shown(second ? pair->second : pair->first);
    };
    settings.commit = [&props, field, second, to_twips](double v) {
        props.run_field(field, second, to_twips(v));
    };
    return new NumberEditor(props, std::move(settings), parent);
}

const char* flag(bool value) { return value ? "true" : "false"; }

// Sends the current style's name and the family's code, reading the style at the click. While
// there is no single current style the button is disabled and stands with an explanation, held in
// why_.
class UpdateStyleButton : public Editor {
  public:
    UpdateStyleButton(Props& props, const StyleFamily& family, QWidget* parent)
        : Editor(parent),
          props_(props),
          family_(family),
          id_(fmt::format("doc-props-update-style-{}", family.code)),
          button_(new Button(id_, office_text("doc.props.update_style"), this)) {
        editor_row(this)->addWidget(button_);
        connect(button_, &Button::clicked, this, [this] {
            if (const auto style = current_style(props_.state(family_.state)))
                props_.run("style.update", {*style, std::string(family_.code)});
        });
        refresh();
    }
    void refresh() override {
        const bool disabled = !current_style(props_.state(family_.state));
        button_->set_disabled(disabled);
        // why_ is set exactly while the button is disabled, so it doubles as the record of the
        // last state. Equal sides mean nothing changed, and the widgets are left alone.
        if (disabled == (why_ != nullptr)) return;
        if (disabled) {
            why_ = vorn_office::panel::explain_disabled(button_, id_, office_text("doc.props.no_style"));
            layout()->addWidget(why_);
            why_->show();
            button_->show();
        } else {
            // Has to happen before why_ is deleted: a widget takes its children with it, and the
            // button must not be among them.
            button_->setParent(this);  // hides it
            layout()->addWidget(button_);
            button_->show();
            why_->setObjectName(QString());
            why_->deleteLater();
            why_ = nullptr;
        }
    }

  private:
    Props& props_;
    const StyleFamily& family_;
    std::string id_;
    Button* button_;
    QWidget* why_ = nullptr;
};

// A select of the family's style names. Choosing one applies it; refresh() loads the names again
// along with the current style.
class StyleSelect : public Editor {
  public:
    StyleSelect(Props& props, const StyleFamily& family, QWidget* parent)
        : Editor(parent), props_(props), family_(family), select_(new Select(family.select_id, {}, this)) {
        editor_row(this)->addWidget(select_);
        connect(select_, &Select::changed, this, [this](const SelectOption& o) {
            props_.run("format.style", {o.value.toStdString(), std::string(family_.name)});
        });
        refresh();
    }
    void refresh() override {
        const auto& styles = props_.styles();
        // The paragraph family is recognised by its code; any other family gets the character
        // styles.
        const auto& names = family_.code == kParagraphStyles.code ? styles.paragraph : styles.character;
        std::vector<SelectOption> options;
        for (const auto& name : names) options.push_back({q(name), q(name)});
        const auto state = props_.state(family_.state);
        const auto current = current_style(state);
        // A shown select is never enabled without choices: disabled before emptied, filled before enabled.
        const bool none = options.empty();
        if (none) select_->set_disabled(true);
        select_->set_options(std::move(options));
        if (!none) select_->set_disabled(false);
        // Mixed, empty and missing states clear the value. The placeholder then tells them apart:
        // "Mixed" for the marker, the prompt for the rest. It also carries the current style's
        // name, which covers a style that is not in the list.
        select_->set_value(current ? std::optional(q(*current)) : std::nullopt);
        select_->set_placeholder(state && *state == kMixed ? office_text("office.props.mixed")
                                 : current                 ? q(*current)
                                                           : office_text("doc.props.choose"));
    }

  private:
    Props& props_;
    const StyleFamily& family_;
    Select* select_;
};

}  // namespace

// Installs the row as the owner's layout, so call it once for a widget: Qt does not let a second
// layout replace the first.
QHBoxLayout* editor_row(QWidget* owner) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return layout;
}

// The input is in hundredths of a millimetre, so 2540 gives 2.54 cm.
double hmm_to_cm(std::int32_t hmm) { return hmm / 1000.0; }

// 2540 units make an inch and an inch has 72 points: 1270 gives 36 points.
double hmm_to_points(std::int32_t hmm) { return hmm * 72.0 / 2540.0; }

// A centimetre is about 567 twips, so 2.5 cm is 1417.5 and rounds away from zero to 1418. NaN
// becomes 0 and huge values are clamped, because converting a double outside the integer's range
// is undefined behaviour.
std::int64_t tab_stop_twips(double cm) {
    const double twips = std::round(cm * 567);
    if (std::isnan(twips)) return 0;
    constexpr auto lo = std::numeric_limits<std::int64_t>::min();
    constexpr auto hi = std::numeric_limits<std::int64_t>::max();
    if (twips <= static_cast<double>(lo)) return lo;
    // As a double, the largest 64-bit integer rounds up to 2^63, which no longer fits. The
    // comparison therefore has to include equality.
    if (twips >= static_cast<double>(hi)) return hi;
    return static_cast<std::int64_t>(twips);
}

// Always two decimals: 1250 is labelled with 1.25.
QString tab_stop_label(std::int32_t hmm) {
    const std::string n = fmt::format("{:.2f}", hmm_to_cm(hmm));
    return office_text("doc.props.cm", {{"n", n}});
}

// Tells "no readable number" apart from a real 0, which means a layout with neither bit set.
std::optional<std::int32_t> layout_value(const CommandState& state) {
    std::int32_t value = 0;
    if (!state || !parse_i32(*state, value)) return std::nullopt;
    return value;
}

// A name comes back only when the selection has one style; a missing state, an empty text and the
// mixed marker give none.
std::optional<std::string> current_style(const CommandState& state) {
    if (!state || state->empty() || *state == kMixed) return std::nullopt;
    return state;
}

// Returns the key of a text, not the text itself, so callers pass it through office_text. A state
// outside the table has no reason, and its dash stays plain.
std::optional<std::string_view> unread_reason(std::string_view uno_state) {
    // Measured on LibreOffice 25.2: these states are never pushed in a form the pane reads
    // (docs/engine-compat.md).
    struct Gap {
        std::string_view state;
        std::string_view reason;
    };
    static constexpr Gap kGaps[] = {
        {".uno:AttributePageSize", "doc.why.page_size"},
        {".uno:AttributePage", "doc.why.page_size"},
        {".uno:PageULMargin", "doc.why.margins"},
        {".uno:PageLRMargin", "doc.why.margins"},
        {".uno:ULSpacing", "doc.why.spacing"},
        {".uno:HeadingRowsRepeat", "doc.why.heading_rows"},
        {".uno:Crop", "doc.why.crop"},
        {".uno:SetAnchorToPage", "doc.why.anchor_read"},
        {".uno:SetAnchorToPara", "doc.why.anchor_read"},
        {".uno:SetAnchorAtChar", "doc.why.anchor_read"},
        {".uno:SetAnchorToChar", "doc.why.anchor_read"},
    };
    for (const Gap& gap : kGaps)
        if (gap.state == uno_state) return gap.reason;
    return std::nullopt;
}

// Finds the state's name from the toggle's object name, so that name has to keep the form
// table_command_of understands. A state that did arrive overrides the table. Without a reason the
// toggle is left as it was.
void show_unread(Props& props, vorn_office::panel::CommandToggle& toggle) {
    const std::string uno = vorn_office::panel::table_command_of(toggle.toggle()->objectName().toStdString());
    const auto reason = props.state(uno) ? std::nullopt : unread_reason(uno);
    if (!reason) return;
    toggle.toggle()->set_disabled(true);
    toggle.toggle()->set_tooltip(office_text(*reason));
}

void show_unread(Props& props, vorn_office::panel::CommandButton& button) {
    const std::string uno = vorn_office::panel::table_command_of(button.button()->objectName().toStdString());
    const auto reason = props.state(uno) ? std::nullopt : unread_reason(uno);
    // Unlike the toggle's overload, this sets the tooltip on each call, so an old reason
    // disappears once the state arrives. Only the disabling depends on a reason.
    vorn_widgets::primitives::attach_tooltip(button.button(), reason ? office_text(*reason) : QString());
    if (reason) button.button()->set_disabled(true);
}

// Asks the most direct source first: the switch state decides alone if present. Otherwise the
// insert state, a JSON object of page styles, is searched. With {"A":"false","B":"true"} the page
// style A gives off, B gives on, and an unknown or mixed page style gives on because one entry is
// on.
bool header_footer_on(const CommandState& switch_state, const CommandState& insert_state,
                      const CommandState& page_style) {
    if (switch_state) return *switch_state == "true";
    if (!insert_state) return false;
    // With exceptions turned off, bad JSON yields a discarded value, which the object check below
    // turns into "off".
    const auto styles = nlohmann::json::parse(*insert_state, nullptr, false);
    if (!styles.is_object()) return false;
    // LibreOffice 25.2 lists each page style with the text "true" or "false".
    const auto is_on = [](const nlohmann::json& value) {
        return value.is_string() && value.get<std::string>() == "true";
    };
    if (const auto style = current_style(page_style)) {
        const auto it = styles.find(*style);
        // A page style that is not listed counts as off; the other styles are not consulted.
        return it != styles.end() && is_on(*it);
    }
    return std::any_of(styles.begin(), styles.end(), is_on);
}

Editor* orientation_toggle(Props& props, bool landscape, QWidget* parent) {
    return new OrientationToggle(props, landscape, parent);
}

Editor* header_footer_row(Props& props, const HeaderFooterSpec& spec, QWidget* parent) {
    return new HeaderFooterRow(props, spec, parent);
}

Editor* column_choices(Props& props, QWidget* parent) { return new ColumnChoices(props, parent); }

Editor* margin_field(Props& props, const PairField& field, bool second, QWidget* parent) {
    // The flag in the id keeps the two halves of one command apart. The numbers are minimum,
    // maximum, step and decimals, in centimetres.
    NumberSettings settings{fmt::format("doc-props-{}-{}", field.command, flag(second)), 0, 99.99, 0.1, 2};
    return pair_number_field(props, field, second, std::move(settings), hmm_to_cm, cm_to_twips, parent);
}

Editor* spacing_field(Props& props, bool below, QWidget* parent) {
    // Here the range and step are in points, with one decimal.
    NumberSettings settings{below ? "doc-props-below" : "doc-props-above", 0, 283, 1, 1};
    return pair_number_field(props, kSpacingField, below, std::move(settings), hmm_to_points, points_to_twips,
                             parent);
}

// Width or height of the image in centimetres. It does not use pair_number_field, because the size
// is parsed from its own state text and a change goes to image_size.
Editor* extent_field(Props& props, bool height, QWidget* parent) {
    NumberSettings settings{fmt::format("doc-props-extent-{}", flag(height)), 0.1, 600, 0.1, 2};
    settings.state = ".uno:Size";
    settings.value = [&props, height]() -> std::optional<double> {
        const auto state = props.state(".uno:Size");
        const auto size = state ? parse_size(*state) : std::nullopt;
        // Both sides must be positive, even though only one is shown: a size of 0 by 500 gives the
        // dash in both fields.
        if (!size || size->first <= 0 || size->second <= 0) return std::nullopt;
        return hmm_to_cm(height ? size->second : size->first);
    };
    settings.commit = [&props, height](double cm) { props.image_size(height, cm); };
    settings.mixed_note = false;  // a mixed size does not parse: the em dash like any unreadable size
    return new NumberEditor(props, std::move(settings), parent);
}

Button* tab_stop_button(Props& props, std::int32_t position, std::size_t index, QWidget* parent) {
    auto* button = new Button(vorn_qt::ids::indexed("doc-props-tab", index).toStdString(),
                              tab_stop_label(position), parent);
    button->set_icon(vorn_widgets::primitives::IconName::X);
    // The index is fixed when the button is made, so the buttons have to be rebuilt whenever the
    // list of tab stops changes.
    QObject::connect(button, &Button::clicked, button, [&props, index] {
        props.run("paragraph.tab", {std::to_string(index), "0", "true"});
    });
    return button;
}

// Shares its command with tab_stop_button but sends index -1, which no listed stop can have, and
// the pane's entered position converted to twips.
void apply_tab_stop(Props& props) {
    props.run("paragraph.tab", {"-1", std::to_string(tab_stop_twips(props.tab_position)), "false"});
}

Editor* style_select(Props& props, const StyleFamily& family, QWidget* parent) {
    return new StyleSelect(props, family, parent);
}

Editor* update_style_button(Props& props, const StyleFamily& family, QWidget* parent) {
    return new UpdateStyleButton(props, family, parent);
}

// Runs no command itself. It records the family in props.new_style_family and redraws the pane,
// which can then react to it. The code is copied into the handler, so this button does not depend
// on the family object afterwards.
Button* new_style_button(Props& props, const StyleFamily& family, QWidget* parent) {
    auto* button = new Button(fmt::format("doc-props-new-style-{}", family.code),
                              office_text("doc.props.new_style"), parent);
    QObject::connect(button, &Button::clicked, button, [&props, code = std::string(family.code)] {
        props.new_style_family = code;
        props.redraw();
    });
    return button;
}

}  // namespace vorn_doc::props
