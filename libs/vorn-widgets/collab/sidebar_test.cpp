// The comment sidebar: the open/resolved filter and its counts, empty states, which entries select and how,
// the reply box on the active thread only, a gone active thread, and what assistive technology reads.
#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/segmented.hpp"
#include "vorn-widgets/collab/sidebar.hpp"
#include "vorn-widgets/feedback/states.hpp"
#include "vorn-widgets/kit_test.hpp"

using namespace vorn_widgets;
using namespace vorn_widgets::collab::sidebar;
using collab::comments::Comment;
using vorn_platform::logging::Level;
using vorn_qt::testing::logged;
using vorn_qt::testing::send_keys;
using vorn_qt::testing::was_logged;

namespace {
class SidebarTest : public test::KitTest {};
constexpr const char* kSidebarTarget = "vorn_widgets::collab::sidebar";

// Gives the thread one comment, because the sidebar refuses to list a thread without any. The time
// is read at each call, so two threads made from the same arguments can still differ in it.
CommentThreadData thread(QString id, bool resolved, QString author = "Ada", QString body = "Check this") {
    CommentThreadData t;
    t.id = std::move(id);
    t.resolved = resolved;
    Comment c;
    c.author.name = std::move(author);
    c.body = std::move(body);
    c.time = std::chrono::system_clock::now();
    t.comments = {c};
    return t;
}

// Threads a (open), b (resolved), c (open).
std::vector<CommentThreadData> three() {
    return {thread("a", false, "Ada", "First"), thread("b", true, "Alan", "Second"),
            thread("c", false, "Grace", "Third")};
}

// A visible window around one sidebar. The window owns the list and deletes it at the end of the
// test. A reply input declared after this object is destroyed before it, so tests that lend one
// delete the list themselves first.
struct ShownSidebar {
    QWidget window;
    CommentSidebar* list;
    std::vector<QString> selected;
    explicit ShownSidebar(std::vector<CommentThreadData> threads) {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        list = new CommentSidebar("doc-review-comments", std::move(threads), &window);
        column->addWidget(list);
        window.resize(360, 900);
        window.show();
        // Lets the window show and lay itself out, so that clicks land on widgets with their final
        // geometry.
        QApplication::processEvents();
    }
    // Kept out of the constructor because entries are pickable only while a select handler is set;
    // tests without this call get entries that cannot be clicked.
    void selecting() {
        list->on_select([this](const QString& id) { selected.push_back(id); });
    }
    std::vector<QString> listed() const {
        std::vector<QString> ids;
        for (auto* e : list->entries()) ids.push_back(e->thread_id());
        return ids;
    }
    // Needs a resolve handler to have been set, since filter() is null without one.
    QString label(std::size_t segment) const { return list->filter()->segment(segment)->segment().label; }
};

using Ids = std::vector<QString>;

TEST_F(SidebarTest, WithoutAResolveHandlerEveryThreadIsListedAndThereIsNoFilter) {
    ShownSidebar s(three());
    EXPECT_EQ(s.list->filter(), nullptr);
    EXPECT_EQ(s.listed(), (Ids{"a", "b", "c"}));
    // The same sidebar goes from three entries to none, so this also covers dropping old entries
    // and adding the empty state after construction.
    s.list->set_threads({});
    EXPECT_EQ(s.list->empty_title(), "No comments");
    EXPECT_NE(s.list->empty_state(), nullptr);
}

TEST_F(SidebarTest, TheFilterCountsAllThreadsAndListsOneSide) {
    ShownSidebar s(three());
    // Setting the handler rebuilds at once: a and c are open and b is resolved, hence the labels
    // "Open 2" and "Resolved 1" and the list a, c.
    s.list->on_resolve([](const QString&, bool) {});
    ASSERT_NE(s.list->filter(), nullptr);
    EXPECT_EQ(s.label(0), "Open 2");
    EXPECT_EQ(s.label(1), "Resolved 1");
    EXPECT_EQ(s.list->filter()->selected(), "open");
    EXPECT_EQ(s.listed(), (Ids{"a", "c"}));

    // The click replaces the filter while its own signal is delivered, so the checks below ask the
    // list for filter() again instead of keeping a pointer from before.
    QTest::mouseClick(s.list->filter()->segment(1), Qt::LeftButton);
    EXPECT_TRUE(s.list->show_resolved());
    EXPECT_EQ(s.listed(), (Ids{"b"}));
    EXPECT_EQ(s.label(0), "Open 2") << "the counts do not follow the choice";
    EXPECT_EQ(s.label(1), "Resolved 1");
    // Thread b is second of the three threads but first of the one listed.
    EXPECT_EQ(s.list->entries()[0]->position(), 1u) << "positions count the listed threads only";
    EXPECT_EQ(s.list->entries()[0]->count(), 1u);
}

TEST_F(SidebarTest, EachEmptyListSaysWhatIsMissing) {
    // `resolved_label` is null where there is no resolve handler, as there is then no filter to
    // read a label from.
    struct Case {
        std::vector<CommentThreadData> threads;
        bool resolve_handler, show_resolved;
        const char* title;
        const char* resolved_label;
    };
    const Case cases[] = {
        {{thread("a", false)}, true, true, "Nothing resolved yet", "Resolved 0"},
        {{thread("b", true)}, true, false, "No open comments", "Resolved 1"},
        {{}, false, false, "No comments", nullptr},
    };
    for (const auto& c : cases) {
        ShownSidebar s(c.threads);
        // Has to come before the click, because the filter exists only once a handler is set.
        if (c.resolve_handler) s.list->on_resolve([](const QString&, bool) {});
        if (c.show_resolved) QTest::mouseClick(s.list->filter()->segment(1), Qt::LeftButton);
        EXPECT_TRUE(s.listed().empty()) << c.title;
        EXPECT_EQ(s.list->empty_title(), c.title);
        if (c.resolved_label) {
            EXPECT_EQ(s.label(1), c.resolved_label);
        }
    }
}

TEST_F(SidebarTest, InANarrowPaneTheFilterAndTheEmptyStateFitAndTheLabelsShowWhole) {
    // The review pane at the window's default size leaves the list about 280 px.
    for (bool show_resolved : {false, true}) {
        ShownSidebar s({});
        s.list->on_resolve([](const QString&, bool) {});
        if (show_resolved) QTest::mouseClick(s.list->filter()->segment(1), Qt::LeftButton);
        // Resized after the content is in place, so the layout has to shrink existing widgets from
        // 360 to 280 px.
        s.window.resize(280, 600);
        QApplication::processEvents();
        // Fetched after the click, which replaces the filter; resizing does not rebuild, so the
        // pointer holds for the rest of the pass.
        auto* filter = s.list->filter();
        const QRect list = s.list->rect();
        for (QWidget* w : {static_cast<QWidget*>(filter), static_cast<QWidget*>(s.list->empty_state())}) {
            // The widgets sit on a page inside the scroll area, so their corner is mapped to the
            // list's coordinates before the comparison.
            const QRect at(w->mapTo(s.list, QPoint(0, 0)), w->size());
            EXPECT_TRUE(list.contains(at)) << w->objectName().toStdString() << " " << show_resolved;
        }
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_GE(filter->segment(i)->width(), filter->segment(i)->natural_width())
                << s.label(i).toStdString();
    }
}

TEST_F(SidebarTest, AClickSelectsAnotherThreadButNotTheActiveOne) {
    ShownSidebar s(three());
    s.selecting();
    s.list->set_active("a");
    // Thread a is active and so not pickable, which means its entry emits nothing and the handler
    // is not reached.
    QTest::mouseClick(s.list->entries()[0], Qt::LeftButton);
    EXPECT_TRUE(s.selected.empty()) << "selecting the selected thread again does nothing";
    QTest::mouseClick(s.list->entries()[2], Qt::LeftButton);
    EXPECT_EQ(s.selected, (Ids{"c"}));
    // The log line is written when `clicked` arrives, before the handler is called, so one line
    // stands for one accepted click.
    EXPECT_EQ(logged("comment sidebar: c", kSidebarTarget).size(), 1u);
    EXPECT_TRUE(was_logged(Level::Info, kSidebarTarget, "comment sidebar: c"));
}

TEST_F(SidebarTest, ResolvingInsideAnEntryDoesNotAlsoSelectIt) {
    ShownSidebar s(three());
    s.selecting();
    std::vector<std::pair<QString, bool>> resolved;
    s.list->on_resolve([&](const QString& id, bool state) { resolved.emplace_back(id, state); });
    // Setting the handler changed the cards, so they get a chance to lay out before the click aims
    // at the middle of the resolve button.
    QApplication::processEvents();
    // Index 1 is thread c here: the resolve handler brought in the filter, which hides the
    // resolved b.
    QTest::mouseClick(s.list->entries()[1]->card()->resolve_button(), Qt::LeftButton);
    EXPECT_EQ(resolved, (std::vector<std::pair<QString, bool>>{{"c", true}}));
    EXPECT_TRUE(s.selected.empty());
}

TEST_F(SidebarTest, PlainEnterOrSpaceOnAFocusedEntrySelectsIt) {
    struct Case {
        const char* keys;
        bool selects;
    };
    // Modified keys are ignored by the entry and go on to its parents, so nothing is selected.
    const Case cases[] = {{"enter", true},
                          {"space", true},
                          {"shift-enter", false},
                          {"ctrl-space", false},
                          {"alt-enter", false}};
    for (const auto& c : cases) {
        ShownSidebar s(three());
        s.selecting();
        // With no filter the indexes follow a, b, c: entry 1 is pickable and entry 0 is the active
        // one.
        s.list->set_active("a");
        send_keys(s.list->entries()[1], c.keys);
        EXPECT_EQ(s.selected, c.selects ? Ids{"b"} : Ids{}) << c.keys;
        // Emptied so that the next check sees only what the active entry's key press adds.
        s.selected.clear();
        send_keys(s.list->entries()[0], c.keys);
        EXPECT_TRUE(s.selected.empty()) << "the active entry takes no key: " << c.keys;
    }
}

TEST_F(SidebarTest, OnlyTheActiveThreadHasTheReplyBox) {
    ShownSidebar s(three());
    forms::text::TextInput input;
    s.list->set_reply(&input, [] {});
    // The input was handed over while no thread was active, so it reaches a card only with this
    // call.
    s.list->set_active("c");
    for (auto* e : s.list->entries())
        EXPECT_EQ(e->card()->reply() != nullptr, e->thread_id() == "c") << e->thread_id().toStdString();
    EXPECT_TRUE(s.list->entries()[2]->card()->active());
    // A refresh without a rebuild: the input must leave c's card before a's card can take it.
    s.list->set_active("a");
    ASSERT_NE(s.list->entries()[0]->card()->reply(), nullptr) << "the reply box moves with the selection";
    EXPECT_EQ(s.list->entries()[0]->card()->reply()->input(), &input);
    delete s.list;  // before the input it borrowed
}

TEST_F(SidebarTest, AGoneActiveThreadIsLoggedOnceAndNothingIsActive) {
    ShownSidebar s(three());
    forms::text::TextInput input;
    s.list->set_reply(&input, [] {});
    // Logs the missing id. The two calls after it refresh again with the same id and must stay
    // silent, one through a rebuild and one directly.
    s.list->set_active("z");
    s.list->set_threads(three());
    s.list->on_select([](const QString&) {});
    const char* line = "comment sidebar: thread z is gone; none active";
    EXPECT_EQ(logged(line, kSidebarTarget).size(), 1u) << "once per missing id, not per rebuild";
    EXPECT_TRUE(was_logged(Level::Error, kSidebarTarget, line));
    for (auto* e : s.list->entries()) {
        EXPECT_FALSE(e->card()->active());
        EXPECT_EQ(e->card()->reply(), nullptr);
    }
    // A different missing id does not match the remembered z, so it gets a line of its own.
    s.list->set_active("y");
    EXPECT_EQ(logged("comment sidebar: thread y is gone; none active", kSidebarTarget).size(), 1u);
    delete s.list;
}

TEST_F(SidebarTest, AssistiveTechnologyReadsAListOfNamedSelectableItems) {
    // No select handler is set, so no entry is pickable, yet all three must still report
    // themselves as focusable.
    ShownSidebar s(three());
    s.list->set_active("b");
    auto* list = QAccessible::queryAccessibleInterface(s.list);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), "Comments");
    struct Case {
        std::size_t index;
        const char* name;
        bool selected;
    };
    // The names join author and opening comment with a colon, and just the active b reads as
    // selected.
    const Case cases[] = {{0, "Ada: First", false}, {1, "Alan: Second", true}, {2, "Grace: Third", false}};
    for (const auto& c : cases) {
        auto* item = QAccessible::queryAccessibleInterface(s.list->entries()[c.index]);
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(item->text(QAccessible::Name), c.name);
        EXPECT_EQ(bool(item->state().selected), c.selected) << c.name;
        EXPECT_TRUE(item->state().focusable) << c.name;
        EXPECT_EQ(s.list->entries()[c.index]->position(), c.index + 1);
        EXPECT_EQ(s.list->entries()[c.index]->count(), 3u);
    }
}

TEST_F(SidebarTest, ListingAThreadWithoutCommentsStops) {
    CommentThreadData empty;
    empty.id = "q";
    // The constructor already lists its threads, so building the sidebar is enough to stop. The
    // death test runs this in a child process and looks for the message in its error output.
    EXPECT_DEATH({ CommentSidebar list("doc-review-comments", {empty}); }, "thread q has no comment");
}

TEST_F(SidebarTest, AnEntryKeepsTheKeyboardWhenTheOwnerSelectsItsThread) {
    ShownSidebar s(three());
    // Runs inside the entry's `clicked` signal. set_active() only refreshes, so the clicked entry
    // stays the same widget and keeps the keyboard.
    s.list->on_select([&](const QString& id) { s.list->set_active(id); });
    s.list->set_active("a");
    send_keys(s.list->entries()[2], "enter");
    ASSERT_TRUE(s.list->entries()[2]->card()->active());
    EXPECT_TRUE(s.list->entries()[2]->hasFocus()) << "the rebuilt entry of the same thread has the focus";
    // The entry is no longer pickable, so this press is ignored and the count of log lines stays
    // at one.
    send_keys(s.list->entries()[2], "enter");
    EXPECT_EQ(logged("comment sidebar: c", kSidebarTarget).size(), 1u)
        << "Enter on the now active entry does nothing";
}

TEST_F(SidebarTest, TheReplyInputKeepsTheKeyboardWhenTheOwnerPassesNewThreads) {
    ShownSidebar s(three());
    forms::text::TextInput input;
    s.list->set_active("a");
    // The owner replaces the threads while the reply is still being sent. If the card for a is
    // rebuilt, the input moves to the new card and would lose the keyboard, unless the rebuild
    // noted beforehand that it was being typed in.
    s.list->set_reply(&input, [&] {
        input.set_text("");
        s.list->set_threads(three());
    });
    // Types "ok" and sends it with Enter, so the handler above runs within this call.
    send_keys(&input, "o k enter");
    EXPECT_EQ(logged("reply: sent", "vorn_widgets::collab::comments").size(), 1u);
    ASSERT_NE(s.list->entries()[0]->card()->reply(), nullptr);
    EXPECT_TRUE(input.isVisible());
    EXPECT_TRUE(input.hasFocus()) << "a sent reply leaves the user in the reply box";
    delete s.list;
}

}  // namespace
