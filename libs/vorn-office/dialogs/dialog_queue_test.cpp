// The office dialog slot and the password queue: one dialog at a time, prompts in arrival order, and a
// prompt displaced by an unsaved-changes or conflict dialog coming back after it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <string>
#include <vector>

#include "vorn-office/dialogs/dialog_queue.hpp"
#include "vorn-office/tests/office_test_host.hpp"
#include "vorn-qt/testing/gui_test.hpp"
#include "vorn-widgets/kit_test.hpp"

namespace {

using namespace vorn_office;
using namespace vorn_office::dialogs;
using vorn_office::testing::OfficeTestHost;
using vorn_qt::testing::was_logged;
using Level = vorn_platform::logging::Level;

// Each test builds its own fixture, so slot, queue and tab counter carry nothing over from another
// test.
class DialogQueue : public vorn_widgets::test::KitTest {
  protected:
    // Null while the slot is empty or holds another kind of dialog; shown_path() then answers
    // "(none)" instead of failing.
    const Password* prompt() { return std::get_if<Password>(&host_.office().dialog); }
    std::string shown_path() { return prompt() ? prompt()->path.string() : std::string("(none)"); }

    OfficeTestHost host_;
};

TEST_F(DialogQueue, ASecondPromptWaitsAndShowsWhenTheFirstEnds) {
    show_password_prompt(host_, "/docs/a.docx", false, false);
    show_password_prompt(host_, "/docs/b.docx", false, true);
    EXPECT_EQ(shown_path(), "/docs/a.docx");
    ASSERT_EQ(host_.office().password_queue.size(), 1u);
    // The whole entry is compared, so a work_copy flag lost on the way into the queue fails here.
    EXPECT_EQ(host_.office().password_queue.front(), (QueuedPrompt{"/docs/b.docx", false, true}));

    next_dialog(host_);  // the first is cancelled
    EXPECT_EQ(shown_path(), "/docs/b.docx");
    EXPECT_TRUE(prompt()->work_copy);
    EXPECT_TRUE(host_.office().password_queue.empty());
    // The queue is empty now, so this call only clears the slot.
    next_dialog(host_);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(host_.office().dialog));
    // A lower bound, since one next_dialog can call office_changed() twice: from the prompt it
    // shows and at its own end.
    EXPECT_GT(host_.redraws, 0);
}

// The second prompt is only queued, yet its line is written, as the logging comes before the check
// of the slot.
TEST_F(DialogQueue, EveryShownOrQueuedPromptIsLoggedWithItsPathAndFlag) {
    show_password_prompt(host_, "/docs/a.docx", false, false);
    show_password_prompt(host_, "/docs/b.docx", true, false);
    EXPECT_TRUE(was_logged(Level::Info, "vorn_office::dialogs",
                           "office: /docs/a.docx is locked, a password failed: false"));
    EXPECT_TRUE(was_logged(Level::Info, "vorn_office::dialogs",
                           "office: /docs/b.docx is locked, a password failed: true"));
}

TEST_F(DialogQueue, APromptGetsAMaskedInputOfItsOwn) {
    show_password_prompt(host_, "/docs/a.docx", true, false);
    ASSERT_TRUE(prompt());
    ASSERT_NE(prompt()->input.get(), nullptr);
    EXPECT_TRUE(prompt()->input.get()->model().masked);
    EXPECT_TRUE(prompt()->password_failed);
    // A QPointer turns null when its object is destroyed, so it can be read after the prompt is
    // gone.
    QPointer<QObject> input = prompt()->input.get();
    next_dialog(host_);
    // The input has no parent, as nothing drew it, so PromptInput::release() used deleteLater();
    // without a running event loop the deferred delete has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(input.isNull()) << "an undrawn input goes with its prompt";
}

TEST_F(DialogQueue, AReplacedPromptComesBackAfterTheDialogThatTookItsPlace) {
    show_password_prompt(host_, "/docs/shown.docx", true, false);
    show_password_prompt(host_, "/docs/queued.docx", false, false);
    put_dialog(host_, Unsaved{7, CloseScope::Tab});
    ASSERT_TRUE(std::holds_alternative<Unsaved>(host_.office().dialog));
    EXPECT_EQ(std::get<Unsaved>(host_.office().dialog).tab_id, 7u);

    // A conflict replacing the unsaved dialog displaces no prompt.
    put_dialog(host_, Conflict{7, CloseScope::None});
    // These are shown.docx, pushed to the front by the first put_dialog, and queued.docx behind
    // it. The second put_dialog found Unsaved in the slot and added nothing.
    ASSERT_EQ(host_.office().password_queue.size(), 2u);

    next_dialog(host_);
    EXPECT_EQ(shown_path(), "/docs/shown.docx");
    EXPECT_TRUE(prompt()->password_failed) << "the prompt keeps its wrong-password label";
    next_dialog(host_);
    EXPECT_EQ(shown_path(), "/docs/queued.docx");
}

TEST_F(DialogQueue, OpenOfAWorkCopyTakesANewTabIdAndAFileOpensInPlace) {
    std::vector<std::string> calls;
    // Recorded as text, so one comparison covers the opener chosen, its arguments and the order of
    // the calls.
    PasswordOpeners openers{
        .open_path =
            [&](OfficeHost&, const std::filesystem::path& path, const std::string& password) {
                calls.push_back("path " + path.string() + " " + password);
            },
        .open_locked_copy =
            [&](OfficeHost&, std::uint64_t tab, const std::filesystem::path& path,
                const std::string& password) {
                calls.push_back("copy " + std::to_string(tab) + " " + path.string() + " " + password);
            },
    };
    host_.office().tab_counter = 5;
    answer_password(host_, openers, "/docs/a.docx", true, "s3cret");
    answer_password(host_, openers, "/docs/b.docx", false, "other");
    EXPECT_EQ(calls, (std::vector<std::string>{"copy 5 /docs/a.docx s3cret", "path /docs/b.docx other"}));
    // One id was used: 5 went to the copy, and the file opened in place took none.
    EXPECT_EQ(host_.office().tab_counter, 6u);
}

}  // namespace
