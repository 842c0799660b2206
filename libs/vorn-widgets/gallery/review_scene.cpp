// Scene "review": a comment sidebar beside its document with three open threads; the second is active with
// its reply box open, and its reaction picker is open with "smile" typed into the emoji search.
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>

#include "vorn-qt/clock.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/collab/sidebar.hpp"
#include "vorn-widgets/forms/glyphs.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/gallery/scenes.hpp"
#include "vorn-widgets/overlays/popover.hpp"
#include "vorn-widgets/primitives/tone_label.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::gallery {
namespace {

using namespace std::chrono_literals;
using collab::comments::Comment;
using collab::comments::CommentThreadData;
using collab::reactions::Reaction;

// Builds one comment for threads(). The author string serves as both id and name, so comments
// written under the same name also share an author id. The time is the clock's wall time minus
// `ago`, which fixes a comment's age at the moment of building whatever the date is.
Comment comment(const char* author, const char* body, std::chrono::minutes ago,
                std::vector<Reaction> reactions = {}) {
    Comment c;
    c.author.id = author;
    c.author.name = author;
    c.body = body;
    c.time = vorn_qt::clock().wall() - ago;
    c.reactions = std::move(reactions);
    return c;
}

// The order and the ids both matter to build_review: it activates the thread with id "2" and later
// takes entries()[1] for the same thread. Moving or renumbering a thread here means changing both
// places there.
std::vector<CommentThreadData> threads() {
    CommentThreadData a;
    a.id = "1";
    a.quote = "revenue grew by a third";
    a.comments = {comment("Mara Lind", "Is this against last quarter or last year?", 180min,
                          {{QStringLiteral("\U0001F440"), 2, false}})};
    CommentThreadData b;
    b.id = "2";
    b.quote = "the new office opens in spring";
    // This first comment is the one whose reaction picker the scene opens, by index 0. The reply
    // after it leaves `reactions` at its empty default.
    b.comments = {
        comment("Jon Okafor", "Do we have a date we can name here?", 42min,
                {{QStringLiteral("\U0001F44D"), 3, true}, {QStringLiteral("\u2764\uFE0F"), 1, false}}),
        comment("Ines Varga", "Not yet; say spring and we update it in May.", 12min)};
    CommentThreadData c;
    c.id = "3";
    c.quote = "headcount stays flat";
    c.comments = {comment("Mara Lind", "Flat including the contractors?", 5min)};
    return {a, b, c};
}

std::unique_ptr<QWidget> build_review() {
    auto page = themed_page();
    page->resize(900, 720);
    auto* row = new QHBoxLayout(page.get());
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // The document column is built first but joins the row after the sidebar, so it stands on the
    // right. The row has no margins or spacing, which leaves 900 - 380 = 520 px for it, and 520 -
    // 40 - 32 = 448 px for its text.
    auto* document = new QWidget(page.get());
    auto* column = new QVBoxLayout(document);
    column->setContentsMargins(40, 36, 32, 36);
    column->setSpacing(14);
    column->addWidget(
        new primitives::ToneLabel("Quarterly report", &theme::Palette::fg, 22, QFont::DemiBold));
    const char* paragraphs[] = {
        "In the third quarter revenue grew by a third, carried by the subscription plans.",
        "The new office opens in spring and takes the support team first.",
        "Headcount stays flat while the two open roles are filled from within.",
        "The next report follows the same outline, with the regional figures in an appendix."};
    for (const char* text : paragraphs)
        column->addWidget(new primitives::ToneLabel(text, &theme::Palette::fg_muted, 14));
    column->addStretch(1);

    auto* sidebar = new collab::sidebar::CommentSidebar("doc-review-comments", threads(), page.get());
    sidebar->setFixedWidth(380);
    auto* reply = new forms::text::TextInput(page.get());
    reply->set_placeholder("Reply…");
    reply->set_text("Spring it is, thanks");
    sidebar->set_reply(reply, [] {});
    sidebar->on_select([](const QString&) {});
    sidebar->on_resolve([](const QString&, bool) {});
    sidebar->on_react([](const QString&, std::size_t, const QString&) {});
    // The id has to match a thread from threads(); "2" is the one quoted as "the new office opens
    // in spring".
    sidebar->set_active("2");
    row->addWidget(sidebar);
    row->addWidget(document, 1);

    // The picker opens once the page is laid out, so its panel stands by its button.
    vorn_qt::clock().after(200ms, sidebar, [sidebar] {
        // The index counts from zero, so 1 is the second thread, the one set active above. This
        // relies on the sidebar keeping its entries in the order threads() gave them.
        auto* card = sidebar->entries()[1]->card();
        auto* picker = card->reactions(0)->picker();
        picker->toggle();
        // The lookup follows toggle() because it searches the picker's open panel. The cast is
        // unchecked, so the id "all" must belong to an EmojiPicker; when nothing is found the
        // search text is left out and the scene still builds.
        auto* all = static_cast<forms::glyphs::EmojiPicker*>(vorn_qt::ids::find(picker->panel(), "all"));
        if (all) all->finder()->finder().input->set_text("smile");
    });
    return page;
}

// The settle time must stay above the 200 ms timer in build_review. With 16 ms steps the clock
// passes 200 ms on the 13th step (208 ms), which leaves 192 ms for the picker to open and filter.
const bool review_registered = register_scene({"review", build_review, 400ms});

}  // namespace
}  // namespace vorn_widgets::gallery
