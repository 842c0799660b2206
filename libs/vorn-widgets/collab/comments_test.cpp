// The comment thread card and its reply box: resolve and reopen, reaction rows and what they report, the
// reply box's trimmed-empty rule and its Enter caught before the input sees it.
#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/collab/comments.hpp"
#include "vorn-widgets/data_display/avatar.hpp"
#include "vorn-widgets/kit_test.hpp"

using namespace vorn_widgets;
using namespace vorn_widgets::collab::comments;
using vorn_platform::logging::Level;
using vorn_qt::testing::find_by_id;
using vorn_qt::testing::logged;
using vorn_qt::testing::send_keys;
using vorn_qt::testing::was_logged;
using Avatar = data_display::avatar::Avatar;

namespace {
// The tests drive real widgets in shown windows with synthetic clicks and keys, then read back
// what the handlers captured, what the widgets expose and what was logged. Handlers are set after
// construction and can change which parts a card holds, so buttons and rows are asked for again
// afterwards. Text inputs stay the test's own, which is why a card or reply row is deleted before
// the input it uses.
class CommentsTest : public test::KitTest {};
constexpr const char* kCommentsTarget = "vorn_widgets::collab::comments";

Comment comment(QString author, QString body, std::vector<Reaction> reactions = {}) {
    Comment c;
    // The id takes a copy first, because the next line moves the same string into the name;
    // swapping the two would leave the id with a moved-from value.
    c.author.id = author;
    c.author.name = std::move(author);
    c.body = std::move(body);
    c.reactions = std::move(reactions);
    c.time = std::chrono::system_clock::now();
    return c;
}

// Three comments, of which only the last, index 2, carries a reaction: a count of 2 that is not
// the user's own. A test can thus tell the comment's index from a chip's position.
CommentThreadData thread(bool resolved) {
    CommentThreadData t;
    t.id = "7";
    t.quote = "the commented words";
    t.resolved = resolved;
    t.comments = {comment("Ada Lovelace", "Is this right?"), comment("Alan Turing", "I think so."),
                  comment("Grace Hopper", "Agreed.", {{QStringLiteral("\U0001F389"), 2, false}})};
    return t;
}

// The window owns the card through the Qt parent link. A test may still delete the card early,
// since a deleted child leaves its parent's list and is not deleted twice.
struct ShownCard {
    QWidget window;
    CommentThread* card;
    explicit ShownCard(CommentThreadData data) {
        auto* column = new QVBoxLayout(&window);
        card = new CommentThread("thread-7", std::move(data), &window);
        column->addWidget(card);
        window.resize(420, 500);
        window.show();
        // Runs the pending show and layout events, so children have their geometry before a click
        // is aimed at them.
        QApplication::processEvents();
    }
};

TEST_F(CommentsTest, TheResolveButtonOffersTheOppositeStateAndAResolvedThreadTakesNoReply) {
    struct Case {
        bool resolved;
        const char* label;
        primitives::IconName icon;
        bool reply;
    };
    // An open thread offers to resolve and reports true; a resolved one offers to reopen, reports
    // false and shows no reply row even though one is set below.
    const Case cases[] = {{false, "Resolve", primitives::IconName::Check, true},
                          {true, "Reopen", primitives::IconName::RotateCcw, false}};
    for (const auto& c : cases) {
        ShownCard s(thread(c.resolved));
        // Declared after the card's window, so it would be destroyed first; the explicit delete at
        // the end of the loop body turns that order round.
        forms::text::TextInput input;
        std::vector<bool> asked;
        s.card->on_resolve([&](bool state) { asked.push_back(state); });
        s.card->set_reply(&input, [] {});
        ASSERT_NE(s.card->resolve_button(), nullptr);
        EXPECT_EQ(s.card->resolve_button()->label(), c.label);
        EXPECT_EQ(s.card->reply() != nullptr, c.reply) << c.label;
        QTest::mouseClick(s.card->resolve_button(), Qt::LeftButton);
        EXPECT_EQ(asked, std::vector<bool>{!c.resolved}) << c.label;
        EXPECT_TRUE(was_logged(Level::Info, kCommentsTarget,
                               std::string("comment thread: resolved ") + (c.resolved ? "false" : "true")));
        delete s.card;  // before the input it borrowed
    }
}

TEST_F(CommentsTest, WithoutAResolveHandlerThereIsNoButtonButTheHeaderStays) {
    CommentThreadData t = thread(false);
    t.quote.reset();
    ShownCard s(std::move(t));
    EXPECT_EQ(s.card->resolve_button(), nullptr);
    EXPECT_EQ(s.card->reply(), nullptr) << "no reply pair, no reply box";
    auto* avatar = static_cast<Avatar*>(find_by_id(s.card, "author-0"));
    EXPECT_EQ(avatar->sizeHint().height(), 20) << "the smallest avatar";
}

TEST_F(CommentsTest, AuthorPicturesAtWebAddressesAreNeverFetched) {
    CommentThreadData t = thread(false);
    // Both web schemes are tried, and each must fall back to the initials.
    t.comments[0].author.image = "https://example.org/ada.png";
    t.comments[1].author.image = "http://example.org/alan.png";
    ShownCard s(std::move(t));
    for (const char* id : {"author-0", "author-1"})
        EXPECT_EQ(static_cast<Avatar*>(find_by_id(s.card, id))->shows(), Avatar::Shows::Initials) << id;
}

TEST_F(CommentsTest, ReactionRowsShowForReactionsOrAReactHandlerAndReportTheCommentsIndex) {
    ShownCard s(thread(false));
    EXPECT_EQ(s.card->reactions(0), nullptr) << "no reactions and no handler: no row";
    ASSERT_NE(s.card->reactions(2), nullptr);
    EXPECT_EQ(s.card->reactions(2)->picker(), nullptr) << "without a handler the row only shows";

    std::vector<std::pair<std::size_t, QString>> reacted;
    s.card->on_react([&](std::size_t n, const QString& e) { reacted.emplace_back(n, e); });
    // The handler alone has given comment 0 a row, so rows are read from the card again.
    ASSERT_NE(s.card->reactions(0), nullptr);
    EXPECT_EQ(s.card->reactions(0)->chip_count(), 0u);
    EXPECT_NE(s.card->reactions(0)->picker(), nullptr) << "an empty row with only the picker";
    QApplication::processEvents();
    QTest::mouseClick(s.card->reactions(2)->chip(0), Qt::LeftButton);
    ASSERT_EQ(reacted.size(), 1u);
    EXPECT_EQ(reacted[0].first, 2u);
    EXPECT_EQ(reacted[0].second, QStringLiteral("\U0001F389"));
}

TEST_F(CommentsTest, TheReplyBoxSendsOnlyTextThatIsNotBlankOnceTrimmed) {
    struct Case {
        const char* text;
        bool sends;
    };
    // Blank covers more than plain spaces: tab, line break and the ideographic space U+3000 count
    // too. Spaces around a word do not stop the send.
    const Case cases[] = {{"", false},       {"   ", false},   {" \n\t ", false},
                          {"\u3000", false}, {" word ", true}, {"ok", true}};
    for (const auto& c : cases) {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* input = new forms::text::TextInput;
        int sent = 0;
        std::string read;
        auto* reply = new Reply(
            "reply", input, [&] { ++sent, read = input->text(); }, &window);
        column->addWidget(reply);
        window.show();
        input->set_text(c.text);
        EXPECT_EQ(reply->send_button()->mode() == buttons::Pressable::Mode::Disabled, !c.sends) << c.text;
        // Each turn counts only its own log lines; without the clear, the "ok" turn could also
        // find the line left by " word ".
        vorn_platform::logging::capture_log::clear();
        send_keys(input, "enter");
        EXPECT_EQ(sent, c.sends ? 1 : 0) << c.text;
        if (c.sends) {
            EXPECT_EQ(read, c.text) << "the owner reads the untrimmed text";
        }
        EXPECT_EQ(logged("reply: sent", kCommentsTarget).size(), c.sends ? 1u : 0u) << c.text;
        EXPECT_TRUE(logged("text input: submitted").empty()) << "Enter never reaches the input: " << c.text;
        // The handler leaves the text in place, so the button can send it again: Enter makes 1,
        // the click makes 2. For blank text both stay at 0.
        QTest::mouseClick(reply->send_button(), Qt::LeftButton);
        EXPECT_EQ(sent, c.sends ? 2 : 0) << c.text;
        delete reply;
        delete input;
    }
}

TEST_F(CommentsTest, TheReplyButtonFollowsTheTextAsItChanges) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    forms::text::TextInput input;
    auto* reply = new Reply(
        "reply", &input, [] {}, &window);
    column->addWidget(reply);
    window.show();
    auto disabled = [&] { return reply->send_button()->mode() == buttons::Pressable::Mode::Disabled; };
    EXPECT_TRUE(disabled());
    EXPECT_EQ(reply->send_button()->label(), "Reply");
    // Typed as two separate keys, h and i. The set_text below covers a change made from code,
    // which must refresh the button as well.
    send_keys(&input, "h i");
    EXPECT_FALSE(disabled());
    input.set_text("  ");
    EXPECT_TRUE(disabled());
    // The input lives on the stack, so the row must release it: were it still a child, the row's
    // destructor would delete it.
    delete reply;
    EXPECT_EQ(input.parent(), nullptr) << "the row hands the owner's input back";
}

}  // namespace
