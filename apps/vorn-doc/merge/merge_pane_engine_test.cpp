// The mail merge pane in a window on the real worker: data chosen through the file panel, fields typed
// into the template from their chips, a record previewed in its own tab, and generated files read back;
// a closed template, a preview and an unreadable file are refused with their toasts.
#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "vorn-doc/docs/docs.hpp"
#include "vorn-doc/insert/dialog_test_window.hpp"
#include "vorn-doc/merge/merge_pane.hpp"
#include "vorn-doc/output/output_checks.hpp"
#include "vorn-doc/tests/engine_kit.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-office/close/file_panel.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/tests/office_engine_test.hpp"
#include "vorn-ui/i18n/i18n.hpp"
#include "vorn-widgets/buttons/segmented.hpp"
#include "vorn-widgets/forms/number_input.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace fs = std::filesystem;
using namespace vorn_doc;

namespace {

using vorn_doc::testing::holds;
using vorn_doc::testing::kPaneDeadline;

// Three records; the second's city holds a quoted comma.
constexpr std::string_view kPeople = "Name,City\nAnn,Oslo\nBo,\"Rome, Italy\"\nCy,Lima\n";

// Sets up a window whose file panel is replaced by a queue: each time a flow asks, the panel takes
// the first path of `answers_` and notes in `asked_folder_` whether a folder was wanted. Tests
// click the pane's controls by id, wait for the window to reach a state, and read documents back
// through the engine, so the whole path from chip to written file is covered.
class MergePaneOnEngine : public vorn_office::testing::OfficeOnEngine {
  protected:
    void SetUp() override {
        OfficeOnEngine::SetUp();
        // The tests compare toasts and labels with their English text, so the language is fixed
        // first.
        vorn_ui::i18n::install_catalogs("en-US");
        fs::create_directories(root_ / "window");
        docs_ = std::make_unique<docs::Docs>(vorn_office::setup_office_for_app(lock_, root_ / "window"));
        window_ = std::make_unique<insert::testing::DialogTestWindow>(*docs_);
        // The window's render draws the pane at every change, as the window does while the pane is shown.
        QObject::connect(docs_.get(), &docs::Docs::changed, window_->window(), [this] { draw(); });
        // No change has been signalled yet, so the first draw is made by hand.
        draw();
        // The file panel answers with the next path the test gave it.
        vorn_office::close::set_open_panel([this](auto&, bool folder_mode, auto reply) {
            asked_folder_.push_back(folder_mode);
            std::vector<fs::path> chosen;
            // With the queue empty the reply carries no path, which the flow takes as a cancel.
            if (!answers_.empty()) {
                chosen.push_back(answers_.front());
                answers_.erase(answers_.begin());
            }
            reply(std::move(chosen));
        });
    }
    void TearDown() override {
        vorn_office::close::set_open_panel({});
        close_documents(docs_->office());
        // The window was built on the documents and goes before them.
        window_.reset();
        docs_.reset();
        drop_host_and_documents();
        vorn_widgets::i18n::uninstall();
        OfficeOnEngine::TearDown();
    }

    void draw() {
        QWidget* pane = merge::draw_merge_pane(*docs_);
        // The pane is one widget for the window's whole life, so it is placed only once. Its fixed
        // 320 by 360 is the room the fields have to wrap into.
        if (pane->parent() != window_->window()) {
            pane->setParent(window_->window());
            pane->setGeometry(0, 0, 320, 360);
            pane->show();
        }
    }
    QWidget* find(const char* id) {
        // A rebuild leaves the old controls waiting for deletion under the same ids; without the
        // flush the search could return one of those.
        insert::testing::DialogTestWindow::flush_deletes();
        return window_->window()->findChild<QWidget*>(id);
    }
    void click(const char* id) {
        QWidget* w = find(id);
        // A failed assertion leaves only this helper, and the test itself goes on.
        ASSERT_NE(w, nullptr) << id;
        vorn_qt::testing::click(w);
    }
    bool toasted(const std::string& text) {
        // Toasts may come from work that is still running, so the list is read again until the
        // text is there or the deadline passes. The whole text has to match.
        return wait_until(
            [&] {
                for (const auto& t : window_->toasts())
                    if (t == text) return true;
                return false;
            },
            kPaneDeadline);
    }

    std::uint64_t open_template() {
        // The document's text starts with the colon, so that fields typed at its start read as one
        // sentence with it.
        vorn_office::open::open_path(*docs_, make_document("letter.odt", ": the letter."), "");
        // Opening ends later than this call; the list of pending opens is empty once the tab is
        // there, and the newest tab is the last.
        EXPECT_TRUE(wait_until([&] { return docs_->office().pending_opens.empty(); }, kPaneDeadline));
        EXPECT_FALSE(docs_->office().tabs.empty());
        return docs_->office().tabs.back().id;
    }
    // Every queued input of the tab applied and every engine job queued so far back.
    void settle(std::uint64_t id) {
        ASSERT_TRUE(
            wait_until([&] { return vorn_office::find_tab(docs_->office(), id) != nullptr; }, kPaneDeadline));
        bool back = false;
        // The job does nothing itself: it is a marker, and its return shows that the jobs queued
        // before it are done.
        vorn_office::spawn_tab_job(
            *docs_, id, [](auto&, const auto&) { return true; },
            [&back](vorn_office::OfficeHost&, bool) { back = true; });
        ASSERT_TRUE(wait_until([&] { return back; }, kPaneDeadline));
        // Handling a posted event can post another, so a few rounds are made before the input
        // counts are compared.
        for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents();
        auto* view = vorn_office::find_tab(docs_->office(), id)->view.get();
        ASSERT_TRUE(wait_until([&] { return view->inputs_applied == view->inputs_queued; }, kPaneDeadline));
    }
    // The tab's document as plain text, as the engine writes it.
    std::string text_in(std::uint64_t id) {
        // Without this, the copy could be saved before the last typed words or fields reached the
        // document.
        settle(id);
        // The tab's id in the name keeps the copies of template and preview apart.
        const fs::path copy = root_ / ("tab-" + std::to_string(id) + ".odt");
        auto saved = lock_->with([&](auto& client) {
            return vorn_office::find_tab(docs_->office(), id)
                ->view->handle()
                .save_as(*client, vorn_ipc::file_url(copy), "odt");
        });
        EXPECT_TRUE(saved) << saved.error().message;
        return text_of(copy);
    }
    fs::path people() {
        vorn_test_support::write_file(root_ / "people.csv", kPeople);
        return root_ / "people.csv";
    }
    // The template row's text: the only plain label among the group's values.
    QString template_row() {
        // The label is known by the two texts it can have here; with no data shown neither is
        // found and the result is empty.
        for (auto* label : window_->window()->findChildren<QLabel*>())
            if (label->text() == "letter.odt" || label->text() == vorn_office::office_text("doc.merge.gone"))
                return label->text();
        return {};
    }

    std::unique_ptr<docs::Docs> docs_;
    std::unique_ptr<insert::testing::DialogTestWindow> window_;
    // Used from the front, one path for each time the panel is asked.
    std::vector<fs::path> answers_;
    // One entry for each panel asked for, true for a folder; its size therefore tells how often a
    // panel came up.
    std::vector<bool> asked_folder_;
};

// One run through the whole pane on a single template: fields, preview, both output formats, then
// a second data file. The parts build on each other, for instance the record left at 2 by the
// preview is what shows later that new data resets it.
TEST_F(MergePaneOnEngine, ChipsTypeFieldsAPreviewShowsRecordTwoAndGenerateWritesEveryRecordAsPdfAndDocx) {
    const std::uint64_t letter = open_template();
    // A fresh pane only offers the data file.
    EXPECT_NE(find("doc-merge-choose"), nullptr);
    EXPECT_EQ(find("doc-merge-field[0]"), nullptr);
    EXPECT_EQ(find("doc-merge-scroll"), nullptr);

    answers_ = {people()};
    click("doc-merge-choose");
    // The file has two columns, so the chip with index 1 is the last one to wait for.
    ASSERT_TRUE(wait_until([&] { return find("doc-merge-field[1]") != nullptr; }, kPaneDeadline));
    EXPECT_EQ(asked_folder_, std::vector<bool>{false});
    EXPECT_NE(find("doc-merge-scroll"), nullptr);
    EXPECT_EQ(template_row(), "letter.odt");
    // Three rows also shows that the header line is not counted.
    EXPECT_FALSE(vorn_qt::testing::logged("doc: merge data has 3 rows", "vorn_doc::merge").empty());

    click("doc-merge-field[0]");
    // Typed straight into the view between two chips, which shows that a field lands at the cursor
    // and leaves the cursor behind it.
    vorn_office::find_tab(docs_->office(), letter)->view->type_text(" of ");
    click("doc-merge-field[1]");
    EXPECT_TRUE(holds(text_in(letter), "«Name» of «City»: the letter."));

    // Record 2 by the input's up stepper, then its preview in a tab of its own.
    auto* record = dynamic_cast<vorn_widgets::forms::NumberInput*>(find("doc-merge-record"));
    ASSERT_NE(record, nullptr);
    // One step up from the starting record 1.
    vorn_qt::testing::click(record->stepper(true));
    EXPECT_EQ(merge::merge_of(*docs_).record, 2u);
    click("doc-merge-preview");
    vorn_office::DocumentTab* preview = nullptr;
    // The pointer leads into the window's tab list, so it is used only while the test opens and
    // closes no tab.
    ASSERT_TRUE(wait_until(
        [&] {
            for (auto& tab : docs_->office().tabs)
                if (tab.display_name == "letter.odt record 2") preview = &tab;
            return preview != nullptr;
        },
        kPaneDeadline));
    // Record 2 is Bo, and the quoted comma stays inside the city instead of starting a third
    // column.
    EXPECT_TRUE(holds(text_in(preview->id), "Bo of Rome, Italy: the letter.")) << text_in(preview->id);
    // The template still holds its fields, so the values went into a separate document.
    EXPECT_TRUE(holds(text_in(letter), "«Name» of «City»: the letter."));

    // A preview never becomes a template.
    docs_->office().active_tab = preview->id;
    // No path is queued for this click: the refusal comes before the panel is asked.
    click("doc-merge-choose");
    EXPECT_TRUE(toasted("A preview cannot be a template. Switch to the original document."));
    // The data chosen further down takes the active tab as its template, so the letter has to be
    // active again.
    docs_->office().active_tab = letter;

    auto* format = dynamic_cast<vorn_widgets::buttons::SegmentedControl*>(find("doc-merge-format"));
    ASSERT_NE(format, nullptr);
    // The second segment is PDF, in the order the pane adds them.
    vorn_qt::testing::click(format->segment(1));
    EXPECT_TRUE(merge::merge_of(*docs_).pdf);
    fs::create_directories(root_ / "pdf");
    answers_ = {root_ / "pdf"};
    click("doc-merge-generate");
    // The files are read back only after this toast, since they are written after the click has
    // returned.
    ASSERT_TRUE(toasted("Wrote 3 files to " + (root_ / "pdf").string()));
    EXPECT_EQ(asked_folder_.back(), true);
    const char* lines[] = {"Ann of Oslo: the letter.", "Bo of Rome, Italy: the letter.",
                           "Cy of Lima: the letter."};
    // File names count from 1 and the expected lines from 0, so "letter 2.pdf" is held against
    // `lines[1]`.
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(holds(output::testing::pdf_text(root_ / "pdf" / ("letter " + std::to_string(n) + ".pdf")),
                          lines[n - 1]))
            << n;

    // The same control as before is still good: only new data rebuilds the controls, and none was
    // chosen since.
    vorn_qt::testing::click(format->segment(0));
    fs::create_directories(root_ / "docx");
    answers_ = {root_ / "docx"};
    click("doc-merge-generate");
    ASSERT_TRUE(toasted("Wrote 3 files to " + (root_ / "docx").string()));
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(holds(text_of(root_ / "docx" / ("letter " + std::to_string(n) + ".docx")), lines[n - 1]))
            << n;

    // New data resets the record and keeps the format; its many fields wrap to the pane's width.
    vorn_qt::testing::click(format->segment(1));
    // Seven columns give the chips 0 to 6, more than one line of the pane can hold.
    vorn_test_support::write_file(root_ / "contacts.csv",
                                  "Title,First name,Last name,Street,Postcode,City,Country\n"
                                  "Dr,Ann,Berg,Storgata 1,0155,Oslo,Norway\n");
    answers_ = {root_ / "contacts.csv"};
    click("doc-merge-choose");
    // The record stood at 2, so a 1 can only come from the new data's hand-over.
    ASSERT_TRUE(wait_until([&] { return merge::merge_of(*docs_).record == 1; }, kPaneDeadline));
    EXPECT_TRUE(merge::merge_of(*docs_).pdf);

    // Light and dark in English, then dark in Chinese, the rows drawn anew from the same data.
    const struct {
        bool dark;
        const char* locale;
    } looks[] = {{false, "en-US"}, {true, "en-US"}, {true, "zh-CN"}};
    for (const auto& [dark, locale] : looks) {
        // Labels get their text when the controls are built, so another language shows only after
        // a rebuild. Choosing the same file again moves the generation on and causes one.
        if (std::string_view(locale) != "en-US") {
            vorn_ui::i18n::install_catalogs(locale);
            // The record is 1 already and tells nothing here, so the generation is the sign that
            // the data was taken.
            const auto before = merge::merge_of(*docs_).data_generation;
            answers_ = {root_ / "contacts.csv"};
            click("doc-merge-choose");
            ASSERT_TRUE(
                wait_until([&] { return merge::merge_of(*docs_).data_generation > before; }, kPaneDeadline));
        }
        vorn_widgets::theme::Theme::global().set_mode_now(dark ? vorn_widgets::theme::ThemeMode::Dark
                                                               : vorn_widgets::theme::ThemeMode::Light);
        // The pane is drawn over the window's background, which is set to the theme's surface
        // colour to match the mode.
        QPalette palette = window_->window()->palette();
        palette.setColor(QPalette::Window, vorn_widgets::theme::Theme::global().palette.surface.qcolor());
        window_->window()->setPalette(palette);
        // Every field shows: the chips wrapped to the pane's width and the rows below made room.
        auto* pane = find("doc-merge-pane");
        auto* last = find("doc-merge-field[6]");
        auto* generate = find("doc-merge-generate");
        ASSERT_TRUE(last && generate);
        // The layout settles over several events after a rebuild, so the positions are measured
        // again until they fit.
        EXPECT_TRUE(wait_until(
            [&] {
                // Chip and button sit at different depths of the widget tree; both are mapped to
                // the pane so that their rectangles can be compared.
                const QRect chip(last->mapTo(pane, QPoint()), last->size());
                const QRect button(generate->mapTo(pane, QPoint()), generate->size());
                return last->isVisible() && pane->rect().contains(chip) && pane->rect().contains(button) &&
                       button.top() > chip.bottom();
            },
            kPaneDeadline));
        const fs::path png =
            vorn_qt::testing::screenshot_dir() /
            (std::string("vorn-doc-merge-pane-") + locale + (dark ? "-dark.png" : "-light.png"));
        EXPECT_TRUE(vorn_qt::testing::grab_png(find("doc-merge-pane"), png)) << png;
    }
    // The theme is shared by the whole program, so the light mode is put back for the tests that
    // follow.
    vorn_widgets::theme::Theme::global().set_mode_now(vorn_widgets::theme::ThemeMode::Light);
}

// Closing the template leaves the controls standing, because the data has not changed. Each of the
// three clicks has to find out for itself that the tab has gone.
TEST_F(MergePaneOnEngine, AClosedTemplateIsNamedGoneAndItsFieldsPreviewAndGenerateOnlyRefuse) {
    const std::uint64_t letter = open_template();
    answers_ = {people()};
    click("doc-merge-choose");
    ASSERT_TRUE(wait_until([&] { return find("doc-merge-field[0]") != nullptr; }, kPaneDeadline));
    close_documents(docs_->office());
    // The notification sets off the draw in which the template row looks for the tab and finds
    // none.
    docs_->notify();
    EXPECT_EQ(template_row(), "The template is closed. Choose the data again.");
    for (const char* id : {"doc-merge-field[0]", "doc-merge-preview", "doc-merge-generate"}) {
        click(id);
        EXPECT_TRUE(toasted("The template is closed. Choose the data again.")) << id;
    }
    EXPECT_EQ(asked_folder_.size(), 1u);  // only the data was asked for
    EXPECT_EQ(vorn_office::find_tab(docs_->office(), letter), nullptr);
}

// A failed read must leave the model alone: the first file's name and chips are checked after the
// second one was refused.
TEST_F(MergePaneOnEngine, AnUnreadableFileIsToldAndTheDataShownStays) {
    open_template();
    answers_ = {people()};
    click("doc-merge-choose");
    ASSERT_TRUE(wait_until([&] { return find("doc-merge-field[0]") != nullptr; }, kPaneDeadline));
    // The header's second name is empty, which is the column the toast names.
    vorn_test_support::write_file(root_ / "bad.csv", "Name,,City\n1,2,3\n");
    answers_ = {root_ / "bad.csv"};
    click("doc-merge-choose");
    EXPECT_TRUE(toasted("bad.csv cannot be read: column 2 has no name"));
    EXPECT_EQ(merge::merge_of(*docs_).source->display_name, "people.csv");
    // The second chip belongs to the first file, so the controls were not rebuilt either.
    EXPECT_NE(find("doc-merge-field[1]"), nullptr);

    // A cancelled panel only logs.
    answers_.clear();
    click("doc-merge-choose");
    EXPECT_FALSE(
        vorn_qt::testing::logged("office: the file panel was cancelled", "vorn_office::close").empty());
}

}  // namespace
