/*
 * Checks which signature the popup shows, what its paging buttons ask for, how the active
 * parameter is styled and when the documentation line appears. Most tests share a list of three
 * signatures that differ in parameters and documentation, and read the result from the popup's
 * public getters or from child widgets found by id. A separate death test covers the empty list.
 */
#include "vorn-widgets/editor/signature_help.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/typography/styled_text.hpp"

namespace vorn_widgets::editor::hints {
namespace {

using vorn_qt::testing::click;
using vorn_qt::testing::find_by_id;

class SignatureHelpTest : public test::KitTest {
  protected:
    // Ranges are half-open byte offsets: {3, 7} is "test" in "IF(test)". The second entry lacks
    // documentation and the third lacks parameters.
    static std::vector<Signature> three() {
        return {{"IF(test)", {{3, 7}}, "One"},
                {"IF(test; then)", {{3, 7}, {9, 13}}, std::nullopt},
                {"IF(test; then; else)", {}, "Three"}};
    }
    // Clicks the header button `name` and answers the index asked for.
    std::optional<std::size_t> page(SignatureHelp& help, const char* name) {
        std::optional<std::size_t> asked;
        // The handler writes to this call's local, so every call installs a new one before
        // clicking. The result stays empty if the click asks for nothing.
        help.set_on_select([&](std::size_t i) { asked = i; });
        help.show();
        click(find_by_id(&help, name));
        return asked;
    }
};

TEST_F(SignatureHelpTest, OneSignatureHasNoHeader) {
    SignatureHelp help("usage", {{"SUM(number1)", {{4, 11}}, std::nullopt}});
    help.show();
    // The whole header is hidden, and a child of a hidden widget is not visible either.
    EXPECT_FALSE(find_by_id(&help, "previous")->isVisible());
    EXPECT_EQ(help.counter_text(), "");
}

TEST_F(SignatureHelpTest, PagingWrapsAroundFromTheShownSignature) {
    struct Case {
        std::size_t active;
        QString counter;
        std::size_t previous, next;
    };
    // Index 7 is held to the last signature, 2, so previous asks for 1 and next wraps to 0. Both
    // buttons can be tried in turn because asking does not move the popup.
    for (const Case& c : {Case{0, "1/3", 2, 1}, Case{7, "3/3", 1, 0}, Case{1, "2/3", 0, 2}}) {
        SignatureHelp help("usage", three());
        help.set_active(c.active);
        EXPECT_EQ(help.counter_text(), c.counter);
        EXPECT_EQ(page(help, "previous"), c.previous) << c.active;
        EXPECT_EQ(page(help, "next"), c.next) << c.active;
    }
}

TEST_F(SignatureHelpTest, PagingWithoutAHandlerDoesNothing) {
    SignatureHelp help("usage", three());
    help.show();
    click(find_by_id(&help, "next"));
    EXPECT_EQ(help.shown(), 0u);
}

TEST_F(SignatureHelpTest, TheActiveParameterIsBoldAndUnderlinedOverItsSyntaxColour) {
    //                         0123456789012345678901
    SignatureHelp help("usage", {{"SUM(number1; number2)", {{4, 11}, {13, 20}}, "Adds."}});
    help.set_active_parameter(1);
    const auto& syntax = theme::Theme::global().palette.syntax;
    // The checks in the loop run only for runs with exactly these bounds. The flags make the test
    // fail if the label is split differently and the checks are skipped.
    bool first_seen = false, second_seen = false;
    for (const auto& run : help.label_runs()) {
        if (run.start == 4 && run.end == 11) {
            first_seen = true;
            EXPECT_EQ(run.style.color, syntax.variable);
            EXPECT_FALSE(run.style.font_weight);
            EXPECT_FALSE(run.style.underline);
        }
        if (run.start == 13 && run.end == 20) {
            second_seen = true;
            EXPECT_EQ(run.style.color, syntax.variable);
            EXPECT_EQ(run.style.font_weight, 700);
            ASSERT_TRUE(run.style.underline);
            EXPECT_FALSE(run.style.underline->wavy);
            EXPECT_EQ(run.style.underline->color, theme::Theme::global().palette.fg);
        }
    }
    EXPECT_TRUE(first_seen && second_seen);

    // Two parameters have the indices 0 and 1, so 2 is past the end and no run may be bold.
    help.set_active_parameter(2);
    for (const auto& run : help.label_runs()) EXPECT_FALSE(run.style.font_weight);
}

TEST_F(SignatureHelpTest, TheDocumentationLineShowsOnlyWithDocumentation) {
    SignatureHelp help("usage", three());
    help.show();
    auto* doc = static_cast<typography::StyledText*>(help.findChild<QWidget*>("documentation"));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->isVisible());
    EXPECT_EQ(doc->text(), "One");
    // The second signature has no documentation, so the line has to disappear and not keep "One"
    // on view.
    help.set_active(1);
    EXPECT_FALSE(doc->isVisible());
}

TEST(SignatureHelpDeathTest, AnEmptyListStops) {
    // There is no fixture here to set up the application object, which Qt requires before any
    // widget is built.
    vorn_qt::testing::ensure_app();
    EXPECT_DEATH(SignatureHelp("usage", {}), "signature help shows at least one signature");
}

}  // namespace
}  // namespace vorn_widgets::editor::hints
