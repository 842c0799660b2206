#pragma once
// The signature popup of the editing hints: one call signature at a time with the host's active parameter
// bold and underlined, its documentation below and, for a function with several signatures, a header that
// pages through them ("2/3"). The host owns which signature and parameter are shown; paging only asks it
// through the select callback.
//
//     auto* help = new SignatureHelp("formula-usage", {{"SUM(number1; number2)", {{4, 11}, {13, 20}}}});
//     help->set_active_parameter(1);
//     help->set_on_select([this](std::size_t i) { show_signature(i); });
#include <QWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-widgets/primitives/panel.hpp"
#include "vorn-widgets/typography/highlight.hpp"

namespace vorn_widgets::typography {
class StyledText;
}

namespace vorn_widgets::editor::hints {

struct ByteRange {
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(const ByteRange&) const = default;
};

struct Signature {
    std::string label;
    // Each parameter's text in `label`, in order; ranges lie on character boundaries.
    std::vector<ByteRange> parameters;
    std::optional<std::string> documentation;
    bool operator==(const Signature&) const = default;
};

class SignatureHelp : public primitives::Panel {
  public:
    // At least one signature; none stops the program.
    SignatureHelp(std::string_view id, std::vector<Signature> signatures, QWidget* parent = nullptr);

    void set_signatures(std::vector<Signature> signatures);
    void set_active(std::size_t index);
    void set_active_parameter(std::size_t index);
    void set_on_select(std::function<void(std::size_t)> on_select);

    // The signature shown: `active` held to the last one.
    std::size_t shown() const;
    // "{shown + 1}/{count}"; empty with one signature (no header).
    QString counter_text() const;
    // The label's styled pieces: syntax colours, the active parameter bold and underlined on top.
    std::vector<typography::Highlight> label_runs() const;

    static constexpr int max_width = 800;  // 50 rem

  private:
    void refresh();
    void page(bool forward);
    std::vector<Signature> signatures_;
    std::size_t active_ = 0;
    std::size_t active_parameter_ = 0;
    std::function<void(std::size_t)> on_select_;
    QWidget* header_;
    typography::StyledText* counter_;
    typography::StyledText* label_;
    typography::StyledText* documentation_;
};

}  // namespace vorn_widgets::editor::hints
