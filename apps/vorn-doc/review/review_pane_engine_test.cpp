// The review pane in a window on the real engine: a document with three comment threads (one with two
// replies) and four tracked changes shows them; the change rows' accept and reject and accept-all, a reply
// typed into the sidebar and a thread's resolve change the document as the engine writes it back. Screenshots
// of the pane in light (en-US) and dark (zh-CN).
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "vorn-doc/docs/docs.hpp"
#include "vorn-doc/review/review_pane.hpp"
#include "vorn-doc/review/review_view.hpp"
#include "vorn-doc/tests/engine_kit.hpp"
#include "vorn-lok/view/input.hpp"
#include "vorn-office/files/copies.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/tests/office_engine_test.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-ui/i18n/i18n.hpp"
#include "vorn-ui/shell/panel.hpp"
#include "vorn-widgets/buttons/segmented.hpp"
#include "vorn-widgets/collab/sidebar.hpp"
#include "vorn-widgets/feedback/toast.hpp"
#include "vorn-widgets/forms/switch.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace fs = std::filesystem;
using namespace vorn_doc;

namespace {

using vorn_doc::testing::holds;
using vorn_doc::testing::kPaneDeadline;

// Replies name the comment they answer (loext:parent-name). The changes: "inserted" and "added" were
// inserted, "gone" and "dropped" deleted.
constexpr std::string_view kReviewedDocument =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
    R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:dc="http://purl.org/dc/elements/1.1/")"
    R"( xmlns:loext="urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0")"
    R"( office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">)"
    R"(<office:body><office:text><text:tracked-changes>)"
    R"(<text:changed-region text:id="ct1"><text:insertion><office:change-info><dc:creator>Ann Example</dc:creator>)"
    R"(<dc:date>2024-01-02T03:04:05</dc:date></office:change-info></text:insertion></text:changed-region>)"
    R"(<text:changed-region text:id="ct2"><text:deletion><office:change-info><dc:creator>Bob Example</dc:creator>)"
    R"(<dc:date>2024-02-03T04:05:06</dc:date></office:change-info><text:p>gone</text:p></text:deletion>)"
    R"(</text:changed-region>)"
    R"(<text:changed-region text:id="ct3"><text:insertion><office:change-info><dc:creator>Ann Example</dc:creator>)"
    R"(<dc:date>2024-01-03T03:04:05</dc:date></office:change-info></text:insertion></text:changed-region>)"
    R"(<text:changed-region text:id="ct4"><text:deletion><office:change-info><dc:creator>Bob Example</dc:creator>)"
    R"(<dc:date>2024-02-04T04:05:06</dc:date></office:change-info><text:p>dropped</text:p></text:deletion>)"
    R"(</text:changed-region></text:tracked-changes>)"
    R"(<text:p>Start <office:annotation office:name="c1"><dc:creator>Cara Example</dc:creator>)"
    R"(<dc:date>2024-03-04T05:06:07</dc:date><text:p>Is this right?</text:p></office:annotation>)"
    R"(commented<office:annotation-end office:name="c1"/>)"
    R"(<office:annotation loext:parent-name="c1"><dc:creator>Dan Example</dc:creator>)"
    R"(<dc:date>2024-03-05T06:07:08</dc:date>)"
    R"(<text:p>I think so</text:p></office:annotation>)"
    R"(<office:annotation loext:parent-name="c1"><dc:creator>Cara Example</dc:creator>)"
    R"(<dc:date>2024-03-06T07:08:09</dc:date>)"
    R"(<text:p>Thanks</text:p></office:annotation> text.</text:p>)"
    R"(<text:p>Second <office:annotation><dc:creator>Eve Example</dc:creator><dc:date>2024-04-01T10:00:00</dc:date>)"
    R"(<text:p>Shorter?</text:p></office:annotation>paragraph.</text:p>)"
    R"(<text:p>Third <office:annotation><dc:creator>Dan Example</dc:creator><dc:date>2024-05-01T09:30:00</dc:date>)"
    R"(<text:p>Cite the source</text:p></office:annotation>claim.</text:p>)"
    R"(<text:p><text:change-start text:change-id="ct1"/>inserted<text:change-end text:change-id="ct1"/>)"
    R"( and <text:change text:change-id="ct2"/>kept, <text:change-start text:change-id="ct3"/>added)"
    R"(<text:change-end text:change-id="ct3"/> and <text:change text:change-id="ct4"/>left.</text:p>)"
    R"(</office:text></office:body></office:document>)";

class ReviewPaneOnEngine : public vorn_office::testing::OfficeOnEngine {
  protected:
    void SetUp() override {
        OfficeOnEngine::SetUp();
        fs::create_directories(root_ / "window");
        // A day after the last comment, so the cards tell their times as a user would see them.
        clock_.set_wall(std::chrono::sys_days{std::chrono::year{2024} / 5 / 2} + std::chrono::hours(9));
    }
    void TearDown() override {
        if (HasFailure())
            for (const auto& r : vorn_platform::logging::capture_log::records())
                if (r.target.starts_with("vorn_doc") || r.target.starts_with("vorn_office"))
                    std::fprintf(stderr, "log %s: %s\n", r.target.c_str(), r.message.c_str());
        if (docs_) close_documents(docs_->office());
        window_.reset();
        docs_.reset();
        drop_host_and_documents();
        vorn_widgets::i18n::uninstall();
        OfficeOnEngine::TearDown();
    }

    // The window in `locale` with the review pane shown, the document open in it and its lists read.
    void open_in(const char* locale) {
        vorn_ui::i18n::install_catalogs(locale);
        docs_ = std::make_unique<docs::Docs>(vorn_office::setup_office_for_app(lock_, root_ / "window"));
        docs_->side_pane = docs::SidePane::Review;
        // The right side of the window: the shell's panel at its default width beside the page.
        window_ = std::make_unique<QWidget>();
        window_->resize(520, 640);
        auto* row = new QHBoxLayout(window_.get());
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(1);
        panel_ = new vorn_ui::shell::panel::SidePanel("right", vorn_ui::shell::panel::PanelSide::Right);
        row->addWidget(panel_);
        vorn_office::bind_window(docs_->office(), new vorn_widgets::feedback::Toaster(window_.get()),
                                 window_.get());
        // The window's render: the right pane drawn at every change while a tab is open.
        QObject::connect(docs_.get(), &docs::Docs::changed, window_.get(), [this] {
            if (!vorn_office::active_tab(docs_->office())) return;
            panel_->set_state(review::draw_review_pane(*docs_), vorn_ui::shell::panel::kRightDefault);
        });
        window_->show();

        const fs::path flat = root_ / "reviewed.fodt";
        vorn_test_support::write_file(flat, kReviewedDocument);
        const fs::path file = root_ / "reviewed.odt";
        auto written = lock_->with([&](auto& client) -> vorn::Status {
            auto handle = client->open(vorn_ipc::file_url(flat));
            if (!handle) return vorn::fail(handle.error());
            auto bytes = vorn_office::files::files_copy_write(*client, *handle, root_, "odt");
            (void)handle->close(*client);
            if (!bytes) return vorn::fail(bytes.error());
            vorn_test_support::write_file(file, *bytes);
            return {};
        });
        ASSERT_TRUE(written) << written.error().message;
        vorn_office::open::open_path(*docs_, file, "");
        ASSERT_TRUE(wait_until([&] { return pane() != nullptr; }, kPaneDeadline));
        // The document view's area, as the window's view gives it: the engine then pushes its states.
        auto* view = docs_->office().tabs.at(0).view.get();
        view->viewport = {0, 0, 800, 600};
        view->push_input(vorn_lok::view::input::ViewArea{0, 0, 12000, 9000, 256, vorn_lok::view::kTileTwips});
        ASSERT_TRUE(
            wait_until([&] { return view->command_state(".uno:TrackChanges") != nullptr; }, kPaneDeadline));
        ASSERT_TRUE(wait_until(
            [&] {
                return pane()->review().threads().size() == 3 && pane()->review().changes().size() == 4 &&
                       !pane()->review().read_in_flight();
            },
            kPaneDeadline));
    }
    review::ReviewView* pane() const {
        return docs_ ? dynamic_cast<review::ReviewView*>(docs_->review.data()) : nullptr;
    }
    review::Review& model() { return pane()->review(); }
    std::uint64_t tab_id() { return docs_->office().tabs.at(0).id; }
    template <class T = QWidget>
    T* at(std::string_view path) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* w = dynamic_cast<T*>(vorn_qt::testing::find_by_id(pane(), path));
        EXPECT_NE(w, nullptr) << path;
        return w;
    }
    // A widget the pane just laid out shows once the layout's queued show has run.
    void click(std::string_view path) {
        QWidget* w = nullptr;
        ASSERT_TRUE(wait_until(
            [&] {
                w = vorn_qt::ids::find(pane(), path);
                return w && w->isVisible();
            },
            kPaneDeadline))
            << path;
        vorn_qt::testing::click(w);
    }
    void show_tab(std::size_t segment) {
        auto* tabs = at<vorn_widgets::buttons::SegmentedControl>("doc-review-pane");
        ASSERT_NE(tabs, nullptr);
        vorn_qt::testing::click(tabs->segment(segment));
        advance(std::chrono::milliseconds(400));  // the thumb's slide
    }
    // The document as the engine writes it in flat ODF, once every queued input was applied.
    std::string flat() {
        auto* view = docs_->office().tabs.at(0).view.get();
        EXPECT_TRUE(wait_until([&] { return view->inputs_applied == view->inputs_queued; }, kPaneDeadline));
        auto bytes = lock_->with([&](auto& client) {
            return vorn_office::files::files_copy_write(*client, view->handle(), root_, "fodt");
        });
        EXPECT_TRUE(bytes) << bytes.error().message;
        return bytes ? *bytes : std::string();
    }
    void shot(const std::string& name) {
        advance(std::chrono::milliseconds(600));
        EXPECT_TRUE(vorn_qt::testing::grab_png(panel_, vorn_qt::testing::screenshot_dir() / name));
    }

    std::unique_ptr<docs::Docs> docs_;
    std::unique_ptr<QWidget> window_;
    vorn_ui::shell::panel::SidePanel* panel_ = nullptr;
};

TEST_F(
    ReviewPaneOnEngine,
    TheRowsAcceptAndRejectTheirChangesAcceptAllTheRestAReplyJoinsItsThreadAndAResolvedThreadReadsBackResolved) {
    open_in("en-US");
    const auto& threads = model().threads();
    EXPECT_EQ(threads[0].comments.size(), 3u);
    EXPECT_EQ(threads[0].comments[2].body, "Thanks");
    EXPECT_EQ(threads[1].comments.at(0).author.name, "Eve Example");
    auto* sidebar = at<vorn_widgets::collab::sidebar::CommentSidebar>("doc-review-comments");
    ASSERT_NE(sidebar, nullptr);
    EXPECT_EQ(sidebar->entries().size(), 3u);
    EXPECT_EQ(at<vorn_widgets::buttons::SegmentedControl>("doc-review-pane")->segment(0)->segment().label,
              "Comments 3");
    shot("review-pane-comments-en-US-light.png");

    // The switch shows the engine's tracking (a document's tracked changes record by default) and toggles
    // it there, off and on again.
    auto* track = at<vorn_widgets::forms::Switch>("doc-review-track");
    ASSERT_NE(track, nullptr);
    EXPECT_NE(track->mode(), vorn_widgets::buttons::Pressable::Mode::Disabled);
    EXPECT_TRUE(track->on());
    auto* view = docs_->office().tabs.at(0).view.get();
    for (const char* state : {"false", "true"}) {
        ASSERT_NO_FATAL_FAILURE(click("doc-review-track"));
        ASSERT_TRUE(
            wait_until([&] { return *view->command_state(".uno:TrackChanges") == state; }, kPaneDeadline))
            << state;
        // The switch follows at the window's next redraw, which comes after the state.
        const bool on = std::string_view(state) == "true";
        EXPECT_TRUE(wait_until([&] { return track->on() == on; }, kPaneDeadline)) << state;
    }

    // A reply leaves this engine editing the comment, where change commands do nothing: the changes first.
    show_tab(1);
    shot("review-pane-changes-en-US-light.png");
    const auto& changes = model().changes();
    ASSERT_EQ(changes[0].author, "Ann Example");
    ASSERT_EQ(changes[1].author, "Bob Example");
    const std::uint64_t inserted = changes[0].index, gone = changes[1].index;
    ASSERT_NO_FATAL_FAILURE(click("doc-review-scroll/track.reject[" + std::to_string(inserted) + "]"));
    ASSERT_TRUE(wait_until([&] { return model().changes().size() == 3; }, kPaneDeadline));
    ASSERT_NO_FATAL_FAILURE(click("doc-review-scroll/track.accept[" + std::to_string(gone) + "]"));
    ASSERT_TRUE(wait_until([&] { return model().changes().size() == 2; }, kPaneDeadline));
    std::string document = flat();
    EXPECT_FALSE(holds(document, ">inserted")) << document;
    EXPECT_FALSE(holds(document, ">gone")) << document;
    EXPECT_TRUE(holds(document, "added")) << document;

    ASSERT_NO_FATAL_FAILURE(click("track.accept_all"));
    ASSERT_TRUE(wait_until([&] { return model().changes().empty(); }, kPaneDeadline));
    EXPECT_TRUE(at("doc-review-none")->isVisible());
    document = flat();
    EXPECT_FALSE(holds(document, "<text:changed-region")) << document;
    EXPECT_TRUE(holds(document, "added")) << document;
    EXPECT_FALSE(holds(document, "dropped")) << document;

    // A reply to Eve's comment, typed into the box of its thread.
    show_tab(0);
    ASSERT_EQ(sidebar->entries().size(), 3u);
    vorn_qt::testing::click(sidebar->entries()[1]);
    ASSERT_EQ(model().selected(), std::optional<std::string>(model().raw_comments()[3].id));
    auto* box = pane()->reply_box();
    ASSERT_TRUE(box->isVisible());
    box->set_text("  Yes, shorter ");
    vorn_qt::testing::send_keys(box, "enter");
    EXPECT_EQ(box->text(), "");
    ASSERT_TRUE(wait_until([&] { return model().raw_comments().size() == 6; }, kPaneDeadline));
    ASSERT_EQ(model().threads().size(), 3u);
    ASSERT_EQ(model().threads()[1].comments.size(), 2u);
    EXPECT_EQ(model().threads()[1].comments[1].body, "Yes, shorter");
    EXPECT_TRUE(holds(flat(), "<text:p text:style-name=\"Comment\">Yes, shorter</text:p>"));

    // Dan's thread resolved from its card: the engine's list reads it back resolved, the filter moves it
    // to the resolved side, and the document keeps the mark.
    const std::string cite = model().threads()[2].id.toStdString();
    auto* resolve = sidebar->entries()[2]->card()->resolve_button();
    ASSERT_NE(resolve, nullptr);
    vorn_qt::testing::click(resolve);
    ASSERT_TRUE(wait_until(
        [&] {
            return model().threads().size() == 3 && model().threads()[2].resolved &&
                   !model().read_in_flight();
        },
        kPaneDeadline));
    EXPECT_FALSE(model().threads()[0].resolved);
    EXPECT_FALSE(model().threads()[1].resolved);
    EXPECT_EQ(model().threads()[2].id.toStdString(), cite);
    ASSERT_EQ(sidebar->entries().size(), 2u);
    QCoreApplication::sendPostedEvents();  // the rebuilt filter shows on its queued show
    vorn_qt::testing::click(sidebar->filter()->segment(1));
    ASSERT_EQ(sidebar->entries().size(), 1u);
    EXPECT_EQ(sidebar->entries()[0]->card()->data().comments.at(0).body, "Cite the source");
    shot("review-pane-resolved-en-US-light.png");
    document = flat();
    EXPECT_TRUE(holds(document, "loext:resolved=\"true\"")) << document;
    EXPECT_TRUE(holds(document, "<text:p text:style-name=\"Comment\">Yes, shorter</text:p>")) << document;
}

TEST_F(ReviewPaneOnEngine, ThePaneLooksRightInDarkAndChinese) {
    vorn_widgets::theme::Theme::global().set_mode_now(vorn_widgets::theme::ThemeMode::Dark);
    open_in("zh-CN");
    EXPECT_EQ(at<vorn_widgets::buttons::SegmentedControl>("doc-review-pane")->segment(0)->segment().label,
              "批注 3");
    shot("review-pane-comments-zh-CN-dark.png");
    show_tab(1);
    shot("review-pane-changes-zh-CN-dark.png");
    EXPECT_TRUE(at("doc-review-scroll")->isVisible());
}

}  // namespace
