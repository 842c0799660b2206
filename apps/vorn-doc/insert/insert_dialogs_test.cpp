// The insert dialogs without an engine: what each shows, what its fields and keys keep in the window's
// slot, the ask dialog's reasons, the refusals without a document, and a picture of each, light and dark.
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>

#include "support/files.hpp"
#include "vorn-doc/docs/docs.hpp"
#include "vorn-doc/insert/dialog_test_window.hpp"
#include "vorn-doc/insert/insert_dialogs.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-ui/i18n/i18n.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/pressable.hpp"
#include "vorn-widgets/data_display/records.hpp"
#include "vorn-widgets/feedback/toast.hpp"
#include "vorn-widgets/forms/number_input.hpp"
#include "vorn-widgets/forms/select.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/overlays/dialogs.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace fs = std::filesystem;
using namespace vorn_doc;
using vorn_widgets::buttons::Pressable;
using vorn_widgets::forms::text::TextInput;

namespace {

// Fixture for the dialogs with no engine behind them: the office is set up with null where the
// engine tests pass their worker lock. A test opens a dialog through the insert functions, drives
// its widgets by id, and then reads the outcome from the slot `docs_->dialog` and from the toasts.
class InsertDialogs : public vorn_widgets::test::KitTest {
  protected:
    // The catalogs are installed before any dialog is drawn because the tests compare English
    // texts. The window is made last, as it is built on `*docs_`.
    void SetUp() override {
        KitTest::SetUp();
        vorn_ui::i18n::install_catalogs("en-US");
        docs_ = std::make_unique<docs::Docs>(vorn_office::setup_office_for_app(nullptr, dir_.path()));
        window_ = std::make_unique<insert::testing::DialogTestWindow>(*docs_);
    }
    // Undoes SetUp in reverse: the window goes before the Docs it was built on, and the kit's own
    // teardown runs last.
    void TearDown() override {
        window_.reset();
        docs_.reset();
        vorn_widgets::i18n::uninstall();
        KitTest::TearDown();
    }

    // A missing widget is recorded as a failure, but the test runs on with a null pointer, so a
    // caller that dereferences the result has to assert on it first.
    template <class T = QWidget>
    T* widget(const char* id) {
        auto* found = window_->find<T>(id);
        EXPECT_NE(found, nullptr) << id;
        return found;
    }
    // The tests compare this number with the slot's alternatives: 1 is the table dialog, 3 the ask
    // dialog, 4 the hyperlink dialog, and `kNoDialog` an empty slot.
    std::uint8_t tag() const { return docs::dialog_tag(docs_->dialog); }
    std::vector<std::string> toasts() const { return window_->toasts(); }
    // Keys have to go to the text field inside the NumberInput, so this steps through to it.
    TextInput* number_text(const char* id) {
        return widget<vorn_widgets::forms::NumberInput>(id)->text_input();
    }

    // Declared before `docs_`, so the directory outlives the office that was set up on its path.
    vorn_test_support::TempDir dir_{"vorn-doc-insert"};
    std::unique_ptr<docs::Docs> docs_;
    std::unique_ptr<insert::testing::DialogTestWindow> window_;
};

TEST_F(InsertDialogs, TheTableFieldsKeepTheirValuesInTheSlotAndAReopenedDialogStartsAtTwoByTwo) {
    insert::open_table_dialog(*docs_);
    ASSERT_EQ(tag(), 1);
    // Each "up" adds one to the starting 2, so two presses give 4 columns and the single press
    // below gives 3 rows.
    ASSERT_TRUE(vorn_qt::testing::send_keys(number_text("doc-table-columns"), "up up"));
    ASSERT_TRUE(vorn_qt::testing::send_keys(number_text("doc-table-rows"), "up"));
    const auto& table = std::get<docs::dialog::Table>(docs_->dialog);
    EXPECT_EQ(table.columns, 4);
    EXPECT_EQ(table.rows, 3);

    // Opening again replaces what the slot held: the 4 by 3 is gone from the fields and from the
    // slot alike, which is why the slot is fetched afresh below.
    insert::open_table_dialog(*docs_);
    EXPECT_EQ(number_text("doc-table-columns")->text(), "2");
    EXPECT_EQ(number_text("doc-table-rows")->text(), "2");
    EXPECT_EQ(std::get<docs::dialog::Table>(docs_->dialog).columns, 2);
}

TEST_F(InsertDialogs, TypedColumnsReplaceTheShownCountAndEnterInserts) {
    insert::open_table_dialog(*docs_);
    TextInput* columns = number_text("doc-table-columns");
    // The field takes the focus some time after opening, so the typing waits for it. The 5 must
    // then replace the shown 2; a digit merely added would give 25 or 52.
    ASSERT_TRUE(wait_until([&] { return columns->focused(); }));
    ASSERT_TRUE(vorn_qt::testing::send_keys(columns, "5"));
    EXPECT_EQ(std::get<docs::dialog::Table>(docs_->dialog).columns, 5);
    // Enter in the field submits the dialog. The slot is emptied even though the insert is
    // refused, so the toast is what shows that the submit ran.
    ASSERT_TRUE(vorn_qt::testing::send_keys(columns, "enter"));
    EXPECT_EQ(tag(), docs::kNoDialog);
    // Without a document the insert is refused.
    EXPECT_EQ(toasts(), std::vector<std::string>{"No open document"});
}

TEST_F(InsertDialogs, TheTableFieldsStayWithinTheCommandsLimits) {
    insert::open_table_dialog(*docs_);
    auto& table = std::get<docs::dialog::Table>(docs_->dialog);
    // From 2, the first "down" reaches 1 and the second has to stay there instead of giving 0.
    // `table` refers to the slot itself, so it shows the value the keys left.
    ASSERT_TRUE(vorn_qt::testing::send_keys(number_text("doc-table-columns"), "down down"));
    EXPECT_EQ(table.columns, 1);
    auto* columns = widget<vorn_widgets::forms::NumberInput>("doc-table-columns");
    // The upper limits are read from the inputs' settings, which spares the test some hundred key
    // presses to reach them.
    EXPECT_EQ(columns->numeric().max, 99);
    EXPECT_EQ(widget<vorn_widgets::forms::NumberInput>("doc-table-rows")->numeric().max, 999);
}

TEST_F(InsertDialogs, EscapeAndCancelCloseTheDialogAndRunNothing) {
    insert::open_table_dialog(*docs_);
    // The two ways out are tried on different dialogs: the cancel button here, Escape in a text
    // field below. An insert that ran would have left the "No open document" toast, so the empty
    // toast list at the end proves that neither did.
    vorn_qt::testing::click(widget("doc-insert-table-cancel"));
    EXPECT_EQ(tag(), docs::kNoDialog);
    insert::open_link_dialog(*docs_);
    ASSERT_TRUE(
        vorn_qt::testing::send_keys(std::get<docs::dialog::Link>(docs_->dialog).text.get(), "escape"));
    EXPECT_EQ(tag(), docs::kNoDialog);
    EXPECT_TRUE(toasts().empty());
}

TEST_F(InsertDialogs, OpeningTheHyperlinkDialogDiscardsTheTableDialog) {
    insert::open_table_dialog(*docs_);
    insert::open_link_dialog(*docs_);
    EXPECT_EQ(tag(), 4);
    // Uses the window's own `find`, because `widget()` would count the expected null as a failure.
    EXPECT_EQ(window_->find("doc-insert-table-go"), nullptr);
    EXPECT_NE(window_->find("doc-insert-link"), nullptr);
}

TEST_F(InsertDialogs, TheAskDialogRefusesWhatItsKindCannotTake) {
    const docs::AskKind bookmark = docs::AskBookmark{{"Intro", "intro2"}};
    // A reason is a catalog key, and nullopt means the text is accepted. Text is trimmed before it
    // is judged, so " Intro " collides with the taken "Intro", while "intro" passes because case
    // counts. The ideographic space U+3000 is blank too, so a formula made of it is empty.
    const struct {
        docs::AskKind kind;
        std::string_view text;
        std::optional<std::string_view> reason;
    } cases[] = {
        {bookmark, " Intro ", "doc.bookmark.taken"},
        {bookmark, "intro", std::nullopt},
        {bookmark, "   ", "doc.bookmark.empty"},
        {bookmark, "\tOutro ", std::nullopt},
        {docs::AskComment{}, "", "doc.comment.empty"},
        {docs::AskComment{}, " \n ", "doc.comment.empty"},
        {docs::AskCaption{"Table"}, "", "doc.caption.empty"},
        {docs::AskFormula{}, "\u3000", "doc.formula.empty"},
        {docs::AskFormula{true}, "a over b", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(insert::ask_reason(c.kind, c.text), c.reason) << c.text;
}

TEST_F(InsertDialogs, ABlankCommentCannotBeConfirmedAndSaysWhy) {
    insert::open_ask_dialog(*docs_, docs::AskComment{}, "");
    auto* prompt = widget<vorn_widgets::overlays::PromptDialog>("doc-ask");
    ASSERT_NE(prompt, nullptr);
    // Blank but not empty, so a plain check for an empty string would let it through.
    prompt->input()->set_text("   ");
    EXPECT_EQ(widget<Pressable>("submit")->mode(), Pressable::Mode::Disabled);
    EXPECT_EQ(widget<QLabel>("error")->text(), "Write the comment.");
    // Enter does not go through the disabled button, so it needs its own check: the ask dialog
    // must still be in the slot.
    ASSERT_TRUE(vorn_qt::testing::send_keys(prompt->input(), "enter"));
    EXPECT_EQ(tag(), 3);
}

TEST_F(InsertDialogs, AFormulaThatIsEditedOpensAsEditFormulaWithApply) {
    // The `true` marks a formula that is being edited, and the last argument fills the field. The
    // title and the button's label below follow from that flag.
    insert::open_ask_dialog(*docs_, docs::AskFormula{true}, "a over b");
    auto* prompt = widget<vorn_widgets::overlays::PromptDialog>("doc-ask");
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->input()->text(), "a over b");
    bool titled = false;
    // `findChildren` searches the whole widget tree, so the title is found however deeply the
    // dialog nests it.
    for (auto* label : window_->window()->findChildren<QLabel*>())
        titled = titled || label->text() == "Edit Formula";
    EXPECT_TRUE(titled);
    EXPECT_EQ(widget<vorn_widgets::buttons::Button>("submit")->label(), "Apply");
}

TEST_F(InsertDialogs, TheReferenceDialogOffersTheBookmarksAndTheFourWaysToShowThem) {
    insert::open_reference_dialog(*docs_, {"Intro", "Results"});
    auto* mark = widget<vorn_widgets::forms::Select>("doc-reference-mark");
    auto* show = widget<vorn_widgets::forms::Select>("doc-reference-show");
    EXPECT_EQ(mark->shown_text(), "Intro");
    EXPECT_EQ(show->shown_text(), "Its text");
    // The first "down" only opens the list. The second, sent once the list exists, moves one entry
    // on from "Its text", and Enter takes that entry.
    ASSERT_TRUE(vorn_qt::testing::send_keys(show, "down"));
    ASSERT_NE(show->list(), nullptr);
    ASSERT_TRUE(vorn_qt::testing::send_keys(show, "down enter"));
    // The slot keeps a code, not the label: "Page number" is stored as "0". The codes do not
    // follow the order of the list, so a check by position would mislead.
    EXPECT_EQ(std::get<docs::dialog::Reference>(docs_->dialog).show_as, "0");
    EXPECT_EQ(show->shown_text(), "Page number");
}

TEST_F(InsertDialogs, WithoutADocumentTheSubmitsOnlyWarn) {
    insert::open_link_dialog(*docs_);
    // The address is filled in because the insert button is disabled while it is blank, and a
    // click would then do nothing.
    std::get<docs::dialog::Link>(docs_->dialog).address.get()->set_text("https://example.com");
    vorn_qt::testing::click(widget("doc-insert-link-go"));
    EXPECT_EQ(tag(), docs::kNoDialog);
    insert::insert_caption(*docs_);
    insert::open_section_dialog(*docs_);
    insert::insert_section_break(*docs_);
    EXPECT_EQ(tag(), docs::kNoDialog);
    insert::submit_ask_dialog(*docs_, docs::AskComment{}, "Note");
    // The review pane opens even when the comment is refused.
    EXPECT_EQ(docs_->side_pane, docs::SidePane::Review);
    // One toast each from the hyperlink, the caption, the section break and the comment, so no
    // refusal is silent or doubled.
    EXPECT_EQ(toasts(), std::vector<std::string>(4, "No open document"));
}

TEST_F(InsertDialogs, ASectionGetsTheFirstFreeNameOfTheInterfaceLanguage) {
    // Numbering starts at 2. "Section 2" and "Section 3" are taken, but "section 4" differs in
    // case and so leaves "Section 4" free.
    const std::vector<std::string> styles = {"Default Page Style", "Section 2", "Section 3", "section 4"};
    EXPECT_EQ(insert::free_section_name(styles), "Section 4");
    vorn_ui::i18n::install_catalogs("zh-CN");
    const std::string second = vorn_ui::i18n::i18n_text("doc.section.name", {{"n", "2"}}).toStdString();
    // Makes sure the two languages differ. The same list then blocks none of the translated names,
    // so the count starts again at 2.
    EXPECT_NE(second, "Section 2");
    EXPECT_EQ(insert::free_section_name(styles), second);
}

// The first ancestor of `w` of type T.
template <class T>
T* ancestor(QWidget* w) {
    // The walk begins at the parent, so `w` itself is never returned even if it is a T. A null `w`
    // or a chain without a T gives null.
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* found = dynamic_cast<T*>(p)) return found;
    return nullptr;
}

TEST_F(InsertDialogs, EveryFieldOfADescriptionListDialogShowsWholeAndUnscrolled) {
    using Fields = std::vector<QWidget*>;
    // The fields are looked up by a function, not stored, because the widgets exist only once
    // `open` has run.
    const struct {
        const char* name;
        std::function<void()> open;
        std::function<Fields()> fields;
    } dialogs[] = {
        {"table", [&] { insert::open_table_dialog(*docs_); },
         [&] {
             return Fields{widget("doc-table-columns"), widget("doc-table-rows")};
         }},
        {"link", [&] { insert::open_link_dialog(*docs_); },
         [&] {
             auto& link = std::get<docs::dialog::Link>(docs_->dialog);
             return Fields{link.text.get(), link.address.get()};
         }},
        {"reference",
         [&] {
             insert::open_reference_dialog(*docs_, {"Intro", "Results"});
         },
         [&] {
             return Fields{widget("doc-reference-mark"), widget("doc-reference-show")};
         }},
    };
    for (const auto& d : dialogs) {
        d.open();
        // Gives the opened dialog time to settle before its geometry is measured.
        advance(std::chrono::milliseconds(400));
        for (QWidget* field : d.fields()) {
            ASSERT_NE(field, nullptr) << d.name;
            EXPECT_NE(ancestor<vorn_widgets::data_display::records::DescriptionList>(field), nullptr)
                << d.name;
            auto* body = ancestor<QScrollArea>(field);
            ASSERT_NE(body, nullptr) << d.name;
            // A scroll range that ends at 0 means the whole body fits and nothing lies below the
            // visible part.
            EXPECT_EQ(body->verticalScrollBar()->maximum(), 0) << d.name;
            // The field's rectangle is moved into the viewport's coordinates, so that it can be
            // compared with the viewport's own rectangle below.
            const QRect at(field->mapTo(body->viewport(), QPoint(0, 0)), field->size());
            EXPECT_GE(at.width(), 80) << d.name;
            // A size hint can be invalid, with a height of -1; the floor of 1 still demands a
            // field that is visible at all.
            EXPECT_GE(at.height(), std::max(1, field->sizeHint().height())) << d.name;
            EXPECT_TRUE(body->viewport()->rect().contains(at)) << d.name;
        }
        insert::close_doc_dialog(*docs_);
    }
}

TEST_F(InsertDialogs, EachDialogDrawsInLightAndDark) {
    const fs::path dir = vorn_qt::testing::screenshot_dir();
    const struct {
        const char* name;
        std::function<void()> open;
    } dialogs[] = {
        {"table", [&] { insert::open_table_dialog(*docs_); }},
        {"section", [&] { insert::open_section_dialog(*docs_); }},
        {"bookmark", [&] { insert::open_ask_dialog(*docs_, docs::AskBookmark{{"Intro"}}, "Intro"); }},
        {"link", [&] { insert::open_link_dialog(*docs_); }},
        {"reference",
         [&] {
             insert::open_reference_dialog(*docs_, {"Intro", "Results"});
         }},
    };
    // en-US in both appearances; zh-CN, whose labels and fields differ in width, in each as well.
    for (const char* locale : {"en-US", "zh-CN"}) {
        vorn_ui::i18n::install_catalogs(locale);
        // Compared as a std::string, since comparing two char pointers would compare addresses.
        // English pictures carry no suffix; a Chinese one is named, for example,
        // "doc-insert-table-zh-CN-dark.png".
        const std::string suffix = locale == std::string("en-US") ? "" : std::string("-") + locale;
        for (bool dark : {false, true}) {
            // The mode has to change before the palette is filled in, because the background
            // colour is read from the theme in force.
            vorn_widgets::theme::Theme::global().set_mode_now(dark ? vorn_widgets::theme::ThemeMode::Dark
                                                                   : vorn_widgets::theme::ThemeMode::Light);
            QPalette palette = window_->window()->palette();
            palette.setColor(QPalette::Window, vorn_widgets::theme::Theme::global().palette.bg.qcolor());
            window_->window()->setPalette(palette);
            for (const auto& d : dialogs) {
                d.open();
                advance(std::chrono::milliseconds(400));
                const fs::path png = dir / (std::string("doc-insert-") + d.name + suffix +
                                            (dark ? "-dark.png" : "-light.png"));
                // An EXPECT, so one picture that cannot be written does not keep the others from
                // being drawn.
                EXPECT_TRUE(vorn_qt::testing::grab_png(window_->window(), png)) << png;
                insert::close_doc_dialog(*docs_);
            }
        }
    }
}

}  // namespace
