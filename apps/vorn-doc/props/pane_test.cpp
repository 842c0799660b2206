// The pane in a window with no document open: the four text-mode sections with every control neutral, a
// click that runs nothing, and no new-style dialog.
#include <gtest/gtest.h>

#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "vorn-doc/docs/docs.hpp"
#include "vorn-doc/props/layout.hpp"
#include "vorn-office/panel/color_field.hpp"
#include "vorn-ui/i18n/i18n.hpp"
#include "vorn-widgets/buttons/group.hpp"
#include "vorn-widgets/data_display/records.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/kit_test.hpp"

using namespace vorn_doc::props;
namespace panel = vorn_office::panel;

namespace {

using S = Section;

// Holds a pane over a Docs in which no document was opened, drawn once before each test, so the
// tests see the controls as they are without a view.
class PaneWithoutDocument : public vorn_widgets::test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        // The catalogs go in before the pane is made, because the tests compare English texts such
        // as "Paragraph" and "Automatic".
        vorn_ui::i18n::install_catalogs("en-US");
        docs_ = std::make_unique<vorn_doc::docs::Docs>(vorn_office::setup_office_for_app(nullptr, dir_));
        pane_ = std::make_unique<PropsPane>(*docs_);
        pane_->resize(320, 900);
        pane_->show();
        pane_->render();
    }
    void TearDown() override {
        // The pane was built on *docs_, so it goes first. Both go before the catalogs are
        // uninstalled and the base fixture shuts down.
        pane_.reset();
        docs_.reset();
        vorn_widgets::i18n::uninstall();
        KitTest::TearDown();
    }
    template <class T>
    T* find(const char* id) {
        // Widgets of different kinds may share an id, so the search goes on past one of the wrong
        // type; null means that no widget of type T has it.
        for (auto* w : pane_->findChildren<QWidget*>(id))
            if (auto* t = dynamic_cast<T*>(w)) return t;
        return nullptr;
    }

    std::filesystem::path dir_ = std::filesystem::temp_directory_path();
    std::unique_ptr<vorn_doc::docs::Docs> docs_;
    std::unique_ptr<PropsPane> pane_;
};

TEST_F(PaneWithoutDocument, ShowsTextParagraphStyleAndPageWithEveryControlNeutral) {
    EXPECT_EQ(pane_->shown_sections(), (std::vector<S>{S::Text, S::Paragraph, S::Style, S::Page}));
    auto* grid = find<vorn_widgets::data_display::records::PropertyGrid>("doc-props");
    ASSERT_NE(grid, nullptr);
    for (const char* title : {"Text", "Paragraph", "Style", "Page"})
        EXPECT_TRUE(grid->is_open(title)) << title;
    // is_open gives an empty optional for a group the grid does not have, which is different from
    // a group that is there but closed.
    EXPECT_FALSE(grid->is_open("Table").has_value());
    EXPECT_FALSE(grid->is_open("Image").has_value());

    for (const char* id : {"format.bold", "paragraph.center", "list.bullets"}) {
        auto* toggle = find<vorn_widgets::buttons::ToggleButton>(id);
        ASSERT_NE(toggle, nullptr) << id;
        EXPECT_FALSE(toggle->selected()) << id;
        EXPECT_TRUE(toggle->isEnabled()) << id;
    }
    auto* popover = find<QWidget>("format.color-popover");
    ASSERT_NE(popover, nullptr);
    // The colour control is reached through its popover, whose parent widget it is.
    auto* color = dynamic_cast<panel::ColorField*>(popover->parentWidget());
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->shown_text(), "Automatic");
    // No stops without a view: the position field and the add button alone.
    ASSERT_NE(find<QWidget>("doc-props-tab-at"), nullptr);
    ASSERT_NE(find<QWidget>("doc-props-tab-add"), nullptr);
    EXPECT_EQ(find<QWidget>("doc-props-tab[0]"), nullptr);
    // Clicking runs nothing and fails nothing.
    std::vector<std::string> failures;
    // Listens before the click, so that a failure reported during it is caught.
    QObject::connect(&pane_->props(), &Props::failed, [&](const std::string& t) { failures.push_back(t); });
    vorn_qt::testing::click(find<QWidget>("format.bold"));
    EXPECT_TRUE(failures.empty());
}

TEST_F(PaneWithoutDocument, TheNewStyleDialogWaitsForAView) {
    // Sets the request for a new style directly, then renders. Without a view the request alone
    // must bring up no dialog, and new_style_dialog_shown must agree.
    pane_->props().new_style_family = "2";
    pane_->render();
    EXPECT_EQ(pane_->style_dialog(), nullptr);
    EXPECT_FALSE(new_style_dialog_shown(pane_->props()));
}

}  // namespace
