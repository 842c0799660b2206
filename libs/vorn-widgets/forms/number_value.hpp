#pragma once
// `Numeric`: the state behind a number input. It owns the rules every way of changing the number shares:
// which characters may be typed, how a text reads as a number, rounding to the decimals and clamping to the
// range, when a typed number counts while the user is still typing, and what a commit does.
//
//     Numeric n(input);
//     n.min = 0; n.max = 100; n.precision = 1;
//     n.on_commit = [](double v) { ... };
//     n.set(n.current() + n.step);   // publishes "1.0" and calls on_input, then on_commit
//
// A commit (Enter or focus loss in the input) fits the typed number, or the value in force when the text
// does not read, and rewrites the text in the standard form ("1234.5" becomes "1,234.5"). A typed text that
// already is a fitting new number calls `on_input` alone, at once, and is left as typed.
#include <QObject>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vorn_widgets::forms {

namespace text {
class TextInput;
enum class TextInputEvent : std::uint8_t;
}  // namespace text

// Reads "1,234.5", "−5" or " 7 " (commas are left out, U+2212 reads as "-"); none for garbage, an empty
// text and a non-finite number.
std::optional<double> parse_number(std::string_view text);
// The smallest and greatest numbers with `precision` decimals inside min..=max; a range that holds none stops
// the program ("no {}-place number lies in {}..={}").
std::pair<double, double> precision_bounds(double min, double max, unsigned precision);
// `value` rounded half away from zero to `precision` decimals, then kept inside the precision bounds.
double fit_value(double value, double min, double max, unsigned precision);
// `value` in the field's text form: grouped by "," with "." as the decimal point.
std::string number_text(double value, unsigned precision);

class Numeric : public QObject {
    Q_OBJECT
  public:
    using Handler = std::function<void(double)>;

    // Gives `input` the number filter (digits, ",", "-", "." and U+2212) and listens to its events.
    explicit Numeric(text::TextInput* input, QObject* parent = nullptr);

    text::TextInput* input() const { return input_; }
    // The parsed text of the input when it reads, else the value in force: a typed but uncommitted number
    // counts for the steppers, the keys and the drag.
    double current() const;
    // Fits `raw`, makes it the value in force and publishes it.
    void set(double raw);
    // Writes `value` into the input, logs "number input: {}" and calls on_input, then on_commit; even an
    // unchanged value is published.
    void publish(double value);

    // Refreshed by the number input whenever its options change.
    Handler on_input, on_commit;
    double value = 0.0;
    double min = std::numeric_limits<double>::lowest();
    double max = std::numeric_limits<double>::max();
    double step = 1.0;
    unsigned precision = 0;
    bool mixed = false;
    // The owner's value at the last refresh, in text form.
    std::optional<std::string> last_text;
    // A new owner value still has to be written into the input once it loses focus.
    bool pending = false;

  private:
    void on_text_event(text::TextInputEvent event);
    void commit();

    text::TextInput* input_;
};

}  // namespace vorn_widgets::forms
