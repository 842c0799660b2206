/*
 * Shows a `Navigator`'s state as a column of widgets and turns a picked row into a cursor move.
 * `follow` hands the view to the navigator, which asks for a read when one is due; the result
 * returns through `apply_read`, and the `changed` signal leads to `draw`. `draw` compares what
 * `wanted` describes with `shown_`, the state last put on screen, and rebuilds the list only if
 * its rows differ. Click handlers hold a row's index and look up its place in the navigator at the
 * click, then go through `pick`.
 */
#include "vorn-doc/navigate/navigator_view.hpp"

#include <QVBoxLayout>

#include <utility>

#include "vorn-doc/actions/back_navigation.hpp"
#include "vorn-doc/actions/doc_actions.hpp"
#include "vorn-lok/view/off.hpp"
#include "vorn-office/lib/toasts.hpp"
#include "vorn-qt/actions.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-ui/i18n/i18n.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/segmented.hpp"
#include "vorn-widgets/layout/scroll.hpp"
#include "vorn-widgets/lists/item.hpp"
#include "vorn-widgets/lists/outline.hpp"

namespace vorn_doc::navigate {

namespace off = vorn_lok::view::off;
using vorn_ui::i18n::i18n_text;
using vorn_widgets::buttons::Button;
using vorn_widgets::buttons::SegmentedControl;
using vorn_widgets::layout::scroll::ScrollArea;
using vorn_widgets::lists::item::List;
using vorn_widgets::lists::item::ListItem;
using vorn_widgets::lists::outline::Outline;
using vorn_widgets::primitives::IconName;

namespace {

constexpr int kPadding = 8;  // 0.5 rem around and between the pane's parts

// The key is captured when the read starts and handed back with the result, so the navigator can
// drop lists that belong to a view it no longer follows.
void start_navigator_read(Navigator& nav, std::shared_ptr<WorkerLock> engine, DocHandle doc,
                          std::uint64_t key) {
    off::start_read(
        std::move(engine), std::move(doc), &nav, off::navigator_lists_job,
        [key](Navigator& n, vorn::Result<NavigatorLists> result) { n.apply_read(key, std::move(result)); });
}

// The id given to a heading's row; `outline_jump` turns it back into an index, so "2" means the
// third heading.
QString outline_key(std::size_t index) { return QString::number(index); }

// The length is passed along because a string view need not end in a null character.
QString segment_text(NavigatorTab tab) {
    const std::string_view value = segment_of(tab);
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

}  // namespace

// The way back has to be recorded first: after the jump, the cursor's place could already be the
// target. `notify` comes last, so a redraw it causes finds the longer back stack and enables Back.
void update_docs_from_pane(docs::Docs& docs, const TwipRect& rect) {
    actions::push_back_position(docs);
    actions::jump_to_position(docs, rect);
    docs.notify();
}

// The navigator is made first because the tabs take their selection from it, and `draw` comes last
// because it uses the button, the tabs and the scroll area. The read starter uses `nav_`, which is
// assigned only once the `Navigator` is built, so no read may start before then.
NavigatorView::NavigatorView(docs::Docs& docs, QWidget* parent) : QWidget(parent), docs_(&docs) {
    vorn_qt::ids::set_id(this, "doc-navigator");
    setMinimumWidth(0);
    // The read's result comes back to the navigator, which lives as long as this pane.
    nav_ = new Navigator(
        docs.office().worker,
        [this](std::shared_ptr<WorkerLock> engine, DocHandle doc, std::uint64_t key) {
            start_navigator_read(*nav_, std::move(engine), std::move(doc), key);
        },
        this);
    connect(nav_, &Navigator::changed, this, [this] { draw(); });
    // `docs_` turns null when the documents are destroyed; a message that arrives after that is
    // dropped.
    connect(nav_, &Navigator::text_event, this, [this](const std::string& text) {
        if (docs_) vorn_office::show_engine_error_toast(*docs_, text);
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kPadding);

    back_ = new Button("doc-nav-back", i18n_text("doc.nav.back"), this);
    back_->set_icon(IconName::ArrowLeft);
    connect(back_, &Button::clicked, this, [this] { vorn_qt::actions::dispatch(this, actions::kGoBack); });
    column->addWidget(back_, 0, Qt::AlignLeft);

    tabs_ = new SegmentedControl("doc-nav-pane", this);
    tabs_->add_segment("outline", i18n_text("doc.nav.outline"), IconName::List);
    tabs_->add_segment("pages", i18n_text("doc.nav.pages"), IconName::FileText);
    tabs_->add_segment("marks", i18n_text("doc.nav.marks"), IconName::Bookmark);
    // Selected before the signal is connected, so the first selection can't come back as a tab
    // change.
    tabs_->set_selected(segment_text(nav_->tab()));
    connect(tabs_, &SegmentedControl::changed, this,
            [this](const QString& key) { nav_->set_tab(tab_of_segment(key.toStdString())); });
    column->addWidget(tabs_);

    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Without this a short list would be spread over the whole height.
    rows->setAlignment(Qt::AlignTop);
    scroll_ = new ScrollArea("doc-nav-scroll", content, vorn_widgets::layout::scroll::Axes::Vertical, this);
    scroll_->setMinimumHeight(0);
    // The stretch of 1 gives the list all the height that Back and the tabs leave.
    column->addWidget(scroll_, 1);
    draw();
}

void NavigatorView::follow(LokView* view, const DocHandle& doc) { nav_->refresh_after_change(view, doc); }

// Describes the body as plain values that `draw` can compare. Whatever a row displays must be part
// of its string here, or a change to it would not rebuild the list.
NavigatorView::Shown NavigatorView::wanted() const {
    Shown shown{nav_->tab(), {}, std::nullopt};
    switch (nav_->tab()) {
        case NavigatorTab::Outline:
            // The level is part of the string so that a heading which only changes level, "0 One"
            // to "1 One", counts as a new row. `make_body` takes the text and level from the
            // navigator, not from this string.
            for (const OutlineEntry& entry : nav_->outline())
                shown.rows.push_back(std::to_string(entry.level) + " " + entry.text);
            shown.selected = current_heading(nav_->outline());
            break;
        case NavigatorTab::Pages:
            for (std::size_t i = 0, n = nav_->pages().size(); i < n; ++i)
                shown.rows.push_back(i18n_text("doc.nav.page", {{"n", std::to_string(i + 1)}}).toStdString());
            shown.selected = nav_->cursor_page();
            break;
        case NavigatorTab::Marks:
            // No bookmark is ever current, so `selected` stays empty on this tab.
            for (const BookmarkEntry& mark : nav_->bookmarks()) shown.rows.push_back(mark.name);
            break;
    }
    return shown;
}

// Returns a widget without a parent; the layout it is added to in `draw` gives it one. Ids and
// click handlers use positions in the navigator's lists, so rows must be made in that order.
QWidget* NavigatorView::make_body(const Shown& shown) {
    if (shown.tab == NavigatorTab::Outline) {
        auto* outline = new Outline("doc-nav-outline");
        std::vector<vorn_widgets::lists::outline::OutlineEntry> entries;
        for (std::size_t i = 0; i < nav_->outline().size(); ++i) {
            const OutlineEntry& entry = nav_->outline()[i];
            // The engine counts levels from 0 for the top; the outline from 1.
            entries.push_back(
                {outline_key(i), QString::fromStdString(entry.text), static_cast<unsigned>(entry.level + 1)});
        }
        outline->set_entries(std::move(entries));
        // The rects are gathered at the click, not when the list is made: `draw` keeps the widget
        // while texts and levels stay equal, even if the headings have moved.
        connect(outline, &Outline::selected, this, [this](const QString& key) {
            std::vector<TwipRect> rects;
            for (const OutlineEntry& entry : nav_->outline()) rects.push_back(entry.rect);
            pick(outline_jump(key.toStdString(), rects));
        });
        return outline;
    }
    auto* list = new List;
    for (std::size_t i = 0; i < shown.rows.size(); ++i) {
        const bool page = shown.tab == NavigatorTab::Pages;
        auto* row =
            new ListItem(vorn_qt::ids::indexed(page ? "doc-nav-page" : "doc-nav-mark", i).toStdString(),
                         QString::fromStdString(shown.rows[i]));
        row->icon(page ? IconName::FileText : IconName::Bookmark);
        // Only the index is captured, for the same reason. A page that has gone since the row was
        // drawn gives no rect, and the click does nothing.
        row->on_click([this, page, i](const auto&) {
            if (!page) return pick(nav_->mark_jump(i));
            if (auto rect = nav_->page_jump(i)) pick(*rect);
        });
        list->add(row);
    }
    return list;
}

void NavigatorView::draw() {
    back_->set_disabled(!docs_ || docs_->back.empty());
    const QString segment = segment_text(nav_->tab());
    // Set only on a difference, so a redraw that follows the user's own choice doesn't select the
    // same segment again.
    if (tabs_->selected() != segment) tabs_->set_selected(segment);

    Shown want = wanted();
    QLayout* rows = scroll_->content()->layout();
    // `shown_` is empty before the first draw, so that one builds the body.
    const bool same_rows = shown_ && shown_->tab == want.tab && shown_->rows == want.rows;
    if (!same_rows) {
        // The old widget may be the one whose click led here, through `pick` and `notify`, so it
        // is hidden at once and deleted later, from the event loop. Deleting the layout item does
        // not delete its widget.
        while (QLayoutItem* item = rows->takeAt(0)) {
            if (QWidget* old = item->widget()) {
                old->hide();
                old->deleteLater();
            }
            delete item;
        }
        // An empty list adds no widget, and the selection step below then finds no item.
        if (!want.rows.empty()) rows->addWidget(make_body(want));
    } else if (shown_->selected == want.selected) {
        return;
    }
    // The selection moves on the widgets already shown.
    if (QLayoutItem* item = rows->itemAt(0)) {
        // Each list row is set to selected or not, which also clears the earlier selection. Rows
        // are found by the object name that `make_body` gave them; the cast skips other child
        // widgets.
        if (auto* outline = dynamic_cast<Outline*>(item->widget()))
            outline->set_active(want.selected ? std::optional(outline_key(*want.selected)) : std::nullopt);
        else if (auto* list = dynamic_cast<List*>(item->widget()))
            for (QWidget* w : list->findChildren<QWidget*>())
                if (auto* row = dynamic_cast<ListItem*>(w))
                    row->selected(want.selected &&
                                  row->objectName() == vorn_qt::ids::indexed("doc-nav-page", *want.selected));
    }
    // Stored last, since `want` is moved from here; the next `draw` compares against it.
    shown_ = std::move(want);
}

// Unlike an error message, a pick can't be skipped quietly: without the documents it is a broken
// contract.
void NavigatorView::pick(const TwipRect& rect) {
    if (!docs_) vorn::contract_stop("the documents live");
    update_docs_from_pane(*docs_, rect);
}

}  // namespace vorn_doc::navigate
