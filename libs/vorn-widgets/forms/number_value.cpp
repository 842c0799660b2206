#include "vorn-widgets/forms/number_value.hpp"

#include <QString>

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "vorn-base/contract.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/typography/formatted.hpp"

namespace vorn_widgets::forms {

namespace {

constexpr const char* target = "vorn_widgets::forms::number";

double scale_of(unsigned precision) {
    // Repeated multiplication, so 10^p is the same float wherever the bounds and the fit compute it.
    double s = 1.0;
    for (unsigned i = 0; i < precision; ++i) s *= 10.0;
    return s;
}

// One bound in units of the last decimal: a product within rounding noise of a whole number counts as
// whole (0.3 × 10 is 3, not 3.0000000000000004); otherwise the lower bound rounds up and the upper down.
double bound_units(double bound, double s, bool lower) {
    const double x = bound * s;
    const double r = std::round(x);
    if (std::abs(x - r) <= std::max(std::abs(r), 1.0) * std::ldexp(1.0, -50)) return r;
    return lower ? std::ceil(x) : std::floor(x);
}

}  // namespace

std::optional<double> parse_number(std::string_view text) {
    QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    s.remove(QChar(u',')).replace(QChar(u'\u2212'), QChar(u'-'));
    std::string plain = s.trimmed().toStdString();
    std::string_view v = plain;
    // from_chars takes no plus sign; the decimal syntax does.
    if (v.size() > 1 && v.front() == '+' && v[1] != '-' && v[1] != '+') v.remove_prefix(1);
    double out = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out, std::chars_format::general);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size() || !std::isfinite(out))
        return std::nullopt;
    return out;
}

std::pair<double, double> precision_bounds(double min, double max, unsigned precision) {
    const double s = scale_of(precision);
    const double lo = bound_units(min, s, true) / s;
    const double hi = bound_units(max, s, false) / s;
    if (!(lo <= hi))
        vorn::contract_stop(fmt::format("no {}-place number lies in {}..={}", precision, min, max));
    return {lo, hi};
}

double fit_value(double value, double min, double max, unsigned precision) {
    const auto [lo, hi] = precision_bounds(min, max, precision);
    const double s = scale_of(precision);
    return std::min(std::max(std::round(value * s) / s, lo), hi);
}

std::string number_text(double value, unsigned precision) {
    return typography::format_number(value, precision, U',', U'.');
}

Numeric::Numeric(text::TextInput* input, QObject* parent) : QObject(parent), input_(input) {
    input_->set_numeric_filter();
    connect(input_, &text::TextInput::input_event, this, &Numeric::on_text_event);
}

double Numeric::current() const { return parse_number(input_->text()).value_or(value); }

void Numeric::set(double raw) {
    value = fit_value(raw, min, max, precision);
    publish(value);
}

void Numeric::publish(double v) {
    input_->set_text(number_text(v, precision));
    vorn_platform::logging::info(target, "number input: {}", v);
    if (on_input) on_input(v);
    if (on_commit) on_commit(v);
}

void Numeric::on_text_event(text::TextInputEvent event) {
    switch (event) {
        case text::TextInputEvent::Changed: {
            // Only the user's typing counts; a text written while the input is not focused is the owner's.
            if (!input_->focused()) return;
            const auto v = parse_number(input_->text());
            if (!v || fit_value(*v, min, max, precision) != *v || *v == value) return;
            vorn_platform::logging::info(target, "number input: typed {}", *v);
            value = *v;
            if (on_input) on_input(*v);
            return;
        }
        case text::TextInputEvent::Submitted:
        case text::TextInputEvent::Blurred:
            commit();
            return;
        case text::TextInputEvent::Focused:
            return;
    }
}

void Numeric::commit() {
    if (mixed && QString::fromStdString(input_->text()).trimmed().isEmpty()) return;
    value = fit_value(parse_number(input_->text()).value_or(value), min, max, precision);
    publish(value);
}

}  // namespace vorn_widgets::forms
