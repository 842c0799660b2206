#include <QApplication>

#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/typography/formatted.hpp"
#include "vorn-widgets/typography/inline.hpp"

using namespace vorn_widgets;
using namespace std::chrono_literals;

namespace {
class Typography : public test::KitTest {};
using V = std::vector<std::string>;
}  // namespace

TEST_F(Typography, RelativeTimeRefreshesEveryThirtySeconds) {
    clock_.set_wall(std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000)));
    auto at = clock_.wall() - 40s;
    auto widget = std::make_unique<typography::RelativeTime>("when-1", at);
    EXPECT_EQ(widget->objectName(), "when-1");
    EXPECT_EQ(widget->text(), "just now");
    advance(29s);
    EXPECT_EQ(widget->text(), "just now");
    advance(1s);  // 70 s after the moment
    EXPECT_EQ(widget->text(), "1 minute ago");
    EXPECT_EQ(widget->accessibleName(), "1 minute ago");
    widget.reset();
    advance(60s);  // the refresh ends with the widget
    EXPECT_EQ(clock_.waiting(), 0u);

    typography::RelativeTime ahead("when-2", clock_.wall() + 1h);
    EXPECT_EQ(ahead.text(), "in 1 hour");
}

TEST_F(Typography, TabularFiguresGiveEveryDigitTheSameCell) {
    QFont font("Inter");
    font.setPixelSize(14);
    EXPECT_DOUBLE_EQ(typography::tabular_width(font, "11 minutes"),
                     typography::tabular_width(font, "88 minutes"));
}

TEST_F(Typography, KeyCombinationsAsCaps) {
    EXPECT_EQ(typography::KbdCombo("secondary-shift-p").texts(), (V{"Ctrl", "+", "Shift", "+", "P"}));
    EXPECT_EQ(typography::KbdCombo("ctrl-k ctrl-s").texts(), (V{"Ctrl", "+", "K", " ", "Ctrl", "+", "S"}));
    EXPECT_TRUE(typography::KbdCombo("").texts().empty());
    theme::Theme::global().platform = theme::Platform::Mac;
    EXPECT_EQ(typography::KbdCombo("alt-enter").texts(), (V{"⌥", "↩"}));
    theme::Theme::global().platform = theme::Platform::Linux;
    typography::KbdCombo combo("ctrl-k ctrl-s");
    ASSERT_NE(vorn_qt::testing::find_by_id(&combo, "chord[1]"), nullptr);
}
