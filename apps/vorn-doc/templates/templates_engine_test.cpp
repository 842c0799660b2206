// New documents from the built-in templates on the real worker: each opens as an untitled tab holding its
// texts, each in its own work folder, and a folder that cannot be made opens nothing and keeps the tab id. A
// template file the user chooses opens as an untitled copy and stays as it was.
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <string>

#include "support/files.hpp"
#include "vorn-doc/docs/docs.hpp"
#include "vorn-doc/templates/template_choice.hpp"
#include "vorn-doc/templates/template_picker.hpp"
#include "vorn-doc/templates/templates.hpp"
#include "vorn-doc/tests/engine_kit.hpp"
#include "vorn-office/close/file_panel.hpp"
#include "vorn-office/files/copies.hpp"
#include "vorn-office/tests/office_engine_test.hpp"
#include "vorn-ui/i18n/i18n.hpp"

namespace fs = std::filesystem;
using namespace vorn_doc::templates;
using namespace vorn_office;

namespace {

using vorn_doc::testing::kEngineDeadline;

class TemplatesOnEngine : public vorn_office::testing::OfficeOnEngine {
  protected:
    void SetUp() override {
        OfficeOnEngine::SetUp();
        vorn_ui::i18n::install_catalogs("en-US");
    }
    // The host and its documents are dropped while the base fixture's set-up still stands; its own
    // TearDown comes last.
    void TearDown() override {
        drop_host_and_documents();
        vorn_widgets::i18n::uninstall();
        OfficeOnEngine::TearDown();
    }

    // False when the deadline passes first. True says only that no open is pending, so the tests
    // go on to check the tabs.
    bool settled() {
        return wait_until([&] { return host_->office().pending_opens.empty(); }, kEngineDeadline);
    }
    // The tab's document as plain text, written by the engine.
    std::string tab_text(const DocumentTab& tab) {
        auto text = lock_->with([&](auto& client) {
            return files::files_copy_write(*client, tab.view->handle(), tab.work_folder, "txt");
        });
        // A failed export is recorded here and then gives an empty string. The blank template's
        // check would accept that string, so this line is what fails the test.
        EXPECT_TRUE(text) << text.error().message;
        return text ? *text : std::string();
    }
};

TEST_F(TemplatesOnEngine, EachTemplateOpensAsAnUntitledTabInItsOwnFolder) {
    const struct {
        int index;
        std::string_view file;
        std::vector<std::string_view> texts;
    } cases[] = {
        {0, "blank.fodt", {}},
        {1, "report.fodt", {"Report Title", "Summary", "Write here.", "Details"}},
        {2, "letter.fodt", {"Your Name", "Dear Recipient,", "Sincerely,"}},
    };
    // All three run on one host, and the index doubles as tab id, folder number and count of
    // earlier tabs, so the cases must start at 0 and stay in order. The letter has index 2: id 2,
    // folder "doc-2", name "Untitled 3", and three tabs by then.
    for (const auto& c : cases) {
        new_document_from_template(*host_, c.index);
        ASSERT_TRUE(settled());
        auto& state = host_->office();
        ASSERT_EQ(state.tabs.size(), static_cast<std::size_t>(c.index + 1)) << c.file;
        const DocumentTab& tab = state.tabs.back();
        EXPECT_EQ(tab.id, static_cast<std::uint64_t>(c.index));
        EXPECT_EQ(state.active_tab, tab.id);
        EXPECT_FALSE(tab.registry_id.has_value());
        EXPECT_EQ(tab.display_name, "Untitled " + std::to_string(c.index + 1));
        const fs::path file = root_ / "work" / ("doc-" + std::to_string(c.index)) / c.file;
        EXPECT_EQ(tab.work_folder, file.parent_path());
        // The file is compared with a body built anew, which works because the catalog has not
        // changed since it was written.
        EXPECT_EQ(vorn_test_support::read_file(file), template_body(c.index));
        const std::string text = tab_text(tab);
        for (auto expected : c.texts)
            EXPECT_NE(text.find(expected), std::string::npos) << c.file << ": " << text;
        if (c.index == 0) {
            // The engine's text of an empty document may still hold line ends and a UTF-8 byte
            // order mark, so anything besides those bytes is a failure.
            EXPECT_EQ(text.find_first_not_of("\r\n\xEF\xBB\xBF"), std::string::npos) << text;
        }
    }
    EXPECT_EQ(host_->office().tab_counter, 3u);
}

TEST_F(TemplatesOnEngine, AFolderThatCannotBeMadeOpensNothingAndTheNextTryUsesTheSameTabId) {
    // A file where the tab's folder belongs.
    const fs::path blocker = root_ / "work" / "doc-0";
    // A plain file under the folder's name makes create_directories fail, so the attempt ends
    // before the template's file is written.
    vorn_test_support::write_file(blocker, "");
    new_document_from_template(*host_, 1);
    // With the counter still at 0, the second try aims at "doc-0" again, and this is why removing
    // the blocker is enough for it to succeed.
    EXPECT_EQ(host_->office().tab_counter, 0u);
    EXPECT_TRUE(host_->office().pending_opens.empty());
    ASSERT_EQ(host_->toasts().size(), 1u);
    EXPECT_NE(host_->toasts().front().message.toStdString().find("report.fodt did not open"),
              std::string::npos);

    fs::remove(blocker);
    new_document_from_template(*host_, 1);
    ASSERT_TRUE(settled());
    ASSERT_EQ(host_->office().tabs.size(), 1u);
    EXPECT_EQ(host_->office().tabs.front().id, 0u);
    EXPECT_TRUE(fs::exists(root_ / "work" / "doc-0" / "report.fodt"));
    EXPECT_EQ(host_->office().tab_counter, 1u);
}

TEST_F(TemplatesOnEngine, AChoiceInTheNewDocumentDialogClosesItAndOpensTheTemplate) {
    // This Docs has its own work folder, "window", and its own tab counter, so its first tab is
    // "doc-0" whatever the fixture's host has done.
    vorn_doc::docs::Docs docs(setup_office_for_app(lock_, root_ / "window"));
    QWidget window;
    bind_window(docs.office(), host_->toaster(), &window);
    docs.dialog = vorn_doc::docs::dialog::Templates{};
    apply_template_choice(docs, 2);
    EXPECT_EQ(vorn_doc::docs::dialog_tag(docs.dialog), vorn_doc::docs::kNoDialog);
    ASSERT_TRUE(wait_until([&] { return docs.office().pending_opens.empty(); }, kEngineDeadline));
    ASSERT_EQ(docs.office().tabs.size(), 1u);
    EXPECT_TRUE(fs::exists(root_ / "window" / "doc-0" / "letter.fodt"));
    // TearDown drops only the fixture's host, so the document of this separate Docs is closed by
    // hand. The close comes before the tabs are cleared because it needs the tab's handle.
    lock_->with([&](auto& client) { return docs.office().tabs.front().view->handle().close(*client); });
    docs.office().tabs.clear();
}

TEST_F(TemplatesOnEngine, ATemplateFileOpensAsAnUntitledCopyAndIsNeverWritten) {
    const fs::path chosen = make_document("memo.odt", "Memo template");
    // Content and write time are both taken before the open: saving the same bytes again would
    // leave the content equal but move the time.
    const std::string bytes = vorn_test_support::read_file(chosen);
    const auto written_at = fs::last_write_time(chosen);
    vorn_doc::docs::Docs docs(setup_office_for_app(lock_, root_ / "window"));
    QWidget window;
    bind_window(docs.office(), host_->toaster(), &window);
    // The stub answers at once with the one chosen file, as a user's pick would.
    close::set_open_panel([&](OfficeHost&, bool, auto answer) { answer(std::vector<fs::path>{chosen}); });
    docs.dialog = vorn_doc::docs::dialog::Templates{};
    QPointer<QWidget> picker = template_picker(docs, &window);
    ASSERT_NE(picker, nullptr);
    auto* button = window.findChild<QWidget*>("doc-new-file");
    ASSERT_NE(button, nullptr);
    vorn_qt::testing::click(button);
    // Nothing is pending before an open starts either, so the wait also asks for a tab.
    ASSERT_TRUE(wait_until([&] { return docs.office().pending_opens.empty() && !docs.office().tabs.empty(); },
                           kEngineDeadline));
    // The stub refers to a local of this test and must not outlive it.
    close::set_open_panel({});

    const DocumentTab& tab = docs.office().tabs.front();
    // With neither a registry id nor a path, nothing ties the tab to the chosen file.
    EXPECT_FALSE(tab.registry_id.has_value());
    EXPECT_FALSE(tab.session.path().has_value());
    EXPECT_EQ(tab.display_name, "Untitled 1");
    EXPECT_EQ(tab.work_folder, root_ / "window" / "doc-0");
    // The copy keeps the chosen file's name and bytes inside the tab's own folder.
    EXPECT_EQ(vorn_test_support::read_file(tab.work_folder / "memo.odt"), bytes);
    EXPECT_NE(tab_text(tab).find("Memo template"), std::string::npos);
    EXPECT_EQ(vorn_test_support::read_file(chosen), bytes);
    EXPECT_EQ(fs::last_write_time(chosen), written_at);
    lock_->with([&](auto& client) { return docs.office().tabs.front().view->handle().close(*client); });
    docs.office().tabs.clear();
    // The pointer is null if the widget has already been deleted, and then this does nothing.
    delete picker.data();
}

}  // namespace
