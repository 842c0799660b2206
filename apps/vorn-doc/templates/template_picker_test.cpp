// The new-document dialog without an engine: the three templates in order, Escape closing it with the slot
// emptied, and the template-file button handing over to the file panel for one file.
#include <gtest/gtest.h>

#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>

#include "support/files.hpp"
#include "vorn-doc/docs/docs.hpp"
#include "vorn-doc/templates/template_picker.hpp"
#include "vorn-office/close/file_panel.hpp"
#include "vorn-ui/i18n/i18n.hpp"
#include "vorn-widgets/documents/templates/picker.hpp"
#include "vorn-widgets/kit_test.hpp"

namespace fs = std::filesystem;

namespace vorn_doc::templates {
namespace {

namespace kit = vorn_widgets::documents::templates;

// Each test starts with the dialog already open over a shown window. No render loop runs here to
// delete the widget when the slot changes, so the fixture does that itself.
class TemplatePickerDialog : public vorn_widgets::test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        // The catalog comes before the dialog, which looks up its title and the templates' texts
        // while it is being built.
        vorn_ui::i18n::install_catalogs("en-US");
        docs_ = std::make_unique<docs::Docs>(vorn_office::setup_office_for_app(nullptr, dir_.path()));
        window_ = std::make_unique<QWidget>();
        window_->resize(900, 600);
        window_->show();
        // The slot has to hold this variant before the call, as template_picker returns null for
        // any other.
        docs_->dialog = docs::dialog::Templates{};
        dialog_ = template_picker(*docs_, window_.get());
        ASSERT_NE(dialog_, nullptr);
    }
    // The panel stub goes first because a test's stub refers to locals that are gone by now. The
    // dialog is deleted before the window it was opened from, and the Docs last of the three.
    void TearDown() override {
        vorn_office::close::set_open_panel({});
        delete dialog_.data();
        window_.reset();
        docs_.reset();
        vorn_widgets::i18n::uninstall();
        KitTest::TearDown();
    }
    bool slot_empty() const { return std::holds_alternative<docs::dialog::None>(docs_->dialog); }

    vorn_test_support::TempDir dir_{"vorn-doc-new"};
    std::unique_ptr<docs::Docs> docs_;
    std::unique_ptr<QWidget> window_;
    // Turns null if something else deletes the dialog, and deleting null does nothing, so TearDown
    // cannot free it twice.
    QPointer<QWidget> dialog_;
};

TEST_F(TemplatePickerDialog, OffersBlankReportAndLetterInThatOrderWithTheListTakingTheKeys) {
    EXPECT_EQ(dialog_->objectName(), "doc-new");
    auto* picker = window_->findChild<kit::TemplatePicker*>("doc-templates");
    ASSERT_NE(picker, nullptr);
    const char* names[] = {"Blank", "Report", "Letter"};
    ASSERT_EQ(picker->visible().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_NE(picker->row(i), nullptr) << i;
        EXPECT_EQ(picker->row(i)->accessibleName(), names[i]);
    }
    // The window's keyboard goes to the list (the offscreen window itself is never active).
    EXPECT_EQ(picker->list()->window()->focusWidget(), picker->list());
}

TEST_F(TemplatePickerDialog, EscapeClosesItAndEmptiesTheSlotWithNothingMade) {
    auto* picker = window_->findChild<kit::TemplatePicker*>("doc-templates");
    ASSERT_NE(picker, nullptr);
    // The key is sent to the list, which has the focus, so this also shows that the list does not
    // keep Escape to itself.
    vorn_qt::testing::send_keys(picker->list(), "escape");
    EXPECT_TRUE(slot_empty());
    EXPECT_FALSE(vorn_qt::testing::logged("dialog doc-new: closed").empty());
    // The counter rises once a template's file has been written, so 0 means that no document was
    // begun.
    EXPECT_EQ(docs_->office().tab_counter, 0u);
}

TEST_F(TemplatePickerDialog, TheTemplateFileButtonClosesItAndAsksForOneFile) {
    // Stays empty if the panel is never asked for, and an empty optional is not equal to false, so
    // the check below also proves the call.
    std::optional<bool> folder_mode;
    vorn_office::close::set_open_panel([&](vorn_office::OfficeHost&, bool folders, auto answer) {
        folder_mode = folders;
        // An empty answer counts as a cancelled panel, which ends the flow before a file is
        // opened.
        answer(std::vector<fs::path>{});
    });
    auto* button = window_->findChild<QWidget*>("doc-new-file");
    ASSERT_NE(button, nullptr);
    vorn_qt::testing::click(button);
    EXPECT_TRUE(slot_empty());
    EXPECT_EQ(folder_mode, false);
    EXPECT_FALSE(vorn_qt::testing::logged("office: the file panel was cancelled").empty());
}

}  // namespace
}  // namespace vorn_doc::templates
