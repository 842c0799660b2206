// The properties pane in a window on a real document in the real worker: what its controls set is in the
// document the engine writes, the controls follow the states the engine pushes back, and the sections follow
// the cursor into a table and out again. Also measures how long a click takes to come back as the control's
// state, and keeps screenshots of the pane on text, light and dark.
#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "vorn-doc/docs/docs.hpp"
#include "vorn-doc/props/layout.hpp"
#include "vorn-doc/props/props_pane.hpp"
#include "vorn-lok/view/input.hpp"
#include "vorn-office/files/copies.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/panel/color_field.hpp"
#include "vorn-office/panel/font_fields.hpp"
#include "vorn-office/tests/office_engine_test.hpp"
#include "vorn-qt/testing/gui_test.hpp"
#include "vorn-ui/i18n/i18n.hpp"
#include "vorn-widgets/buttons/group.hpp"
#include "vorn-widgets/forms/color/swatch.hpp"
#include "vorn-widgets/forms/combobox.hpp"
#include "vorn-widgets/forms/select.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_doc::props {
namespace {

namespace fs = std::filesystem;
namespace input = vorn_lok::view::input;
using namespace std::chrono;

constexpr auto kDeadline = seconds(90);
// The engine's key codes and modifiers.
constexpr std::int32_t kDown = 1024, kRight = 1027, kHome = 1028, kShift = 0x1000, kCtrl = 0x2000;

// A flat text document of these paragraphs and tables.
std::string flat_document(std::string_view body) {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>)"
                       R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
                       R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
                       R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
                       R"( office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">)"
                       R"(<office:body><office:text>)") +
           std::string(body) + "</office:text></office:body></office:document>";
}

bool holds(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

class PaneOnEngine : public vorn_office::testing::OfficeOnEngine {
  protected:
    void SetUp() override {
        OfficeOnEngine::SetUp();
        vorn_ui::i18n::install_catalogs("en-US");
        fs::create_directories(root_ / "window");
        docs_ = std::make_unique<docs::Docs>(vorn_office::setup_office_for_app(lock_, root_ / "window"));
        window_ = std::make_unique<QWidget>();
        window_->resize(320, 1100);
        toaster_ = new vorn_widgets::feedback::Toaster(window_.get());
        vorn_office::bind_window(docs_->office(), toaster_, window_.get());
    }
    void TearDown() override {
        if (HasFailure())
            for (const auto& r : vorn_platform::logging::capture_log::records())
                if (r.target.starts_with("vorn_doc"))
                    std::fprintf(stderr, "log %s: %s\n", r.target.c_str(), r.message.c_str());
        lock_->with([&](auto& client) {
            for (auto& tab : docs_->office().tabs) (void)tab.view->handle().close(*client);
            return 0;
        });
        docs_->office().tabs.clear();
        window_.reset();
        docs_.reset();
        drop_host_and_documents();
        vorn_widgets::theme::Theme::global().set_mode_now(vorn_widgets::theme::ThemeMode::Light);
        vorn_widgets::i18n::uninstall();
        OfficeOnEngine::TearDown();
    }

    // Opens a flat text document of `body` and shows the pane for it.
    vorn_office::DocumentTab& open(const std::string& name, std::string_view body) {
        const fs::path path = root_ / name;
        vorn_test_support::write_file(path, flat_document(body));
        vorn_office::open::open_path(*docs_, path, "");
        EXPECT_TRUE(wait_until([&] { return docs_->office().pending_opens.empty(); }, kDeadline));
        EXPECT_EQ(docs_->office().tabs.size(), 1u);
        auto& tab = docs_->office().tabs.front();
        tab.view->viewport = {0, 0, 800, 600};
        tab.view->push_input(input::ViewArea{0, 0, 12000, 9000, 256, vorn_lok::view::kTileTwips});
        EXPECT_TRUE(wait_until([&] { return tab.view->cursor.has_value() && applied(tab); }, kDeadline));
        pane_ = dynamic_cast<PropsPane*>(draw_props_pane(*docs_));
        pane_->setParent(window_.get());
        pane_->setGeometry(0, 0, 320, 1100);
        window_->show();
        return tab;
    }
    bool applied(vorn_office::DocumentTab& tab) {
        return wait_until([&] { return tab.view->inputs_applied == tab.view->inputs_queued; }, kDeadline);
    }
    void key(vorn_office::DocumentTab& tab, std::int32_t code) {
        tab.view->push_input(input::Key{0, code});
        ASSERT_TRUE(applied(tab));
    }
    std::string flat_of(vorn_office::DocumentTab& tab) {
        EXPECT_TRUE(applied(tab));
        auto bytes = lock_->with([&](auto& client) {
            return vorn_office::files::files_copy_write(*client, tab.view->handle(), tab.work_folder, "fodt");
        });
        EXPECT_TRUE(bytes) << bytes.error().message;
        return bytes ? *bytes : std::string();
    }
    // The pane's widget of that id and kind, or one that floats above the window (a popover's content).
    template <class T = QWidget>
    T* find(const char* id) {
        for (auto* w : QApplication::allWidgets())
            if (w->objectName() == id)
                if (auto* t = dynamic_cast<T*>(w)) return t;
        return nullptr;
    }
    vorn_widgets::buttons::ToggleButton* toggle(const char* id) {
        auto* t = find<vorn_widgets::buttons::ToggleButton>(id);
        EXPECT_NE(t, nullptr) << id;
        return t;
    }
    // Opens the colour control's popover and picks the colour, as a click on its swatch does.
    void pick_color(const char* id, std::uint32_t rgb) {
        auto* popover = find(fmt::format("{}-popover", id).c_str());
        ASSERT_NE(popover, nullptr) << id;
        vorn_qt::testing::click(popover->findChild<QWidget*>("trigger"));
        const std::string palette_id = fmt::format("{}-palette", id);
        vorn_widgets::forms::color::swatch::ColorPalette* palette = nullptr;
        ASSERT_TRUE(wait_until(
            [&] {
                return (palette = find<vorn_widgets::forms::color::swatch::ColorPalette>(palette_id.c_str()));
            },
            seconds(5)));
        Q_EMIT palette->picked(vorn_office::panel::color_of(rgb));
    }
    QString color_shown(const char* id) {
        auto* popover = find(fmt::format("{}-popover", id).c_str());
        auto* field =
            popover ? dynamic_cast<vorn_office::panel::ColorField*>(popover->parentWidget()) : nullptr;
        return field ? field->shown_text() : QString();
    }

    std::unique_ptr<docs::Docs> docs_;
    std::unique_ptr<QWidget> window_;
    vorn_widgets::feedback::Toaster* toaster_ = nullptr;
    PropsPane* pane_ = nullptr;
};

TEST_F(PaneOnEngine, AWordGetsTheFontSizeBoldColourAndHighlightSetInThePane) {
    auto& tab = open("word.fodt", "<text:p>Word and more.</text:p>");
    ASSERT_TRUE(wait_until([&] { return !pane_->props().fonts().empty(); }, kDeadline));
    key(tab, kRight | kShift | kCtrl);  // the first word and its space

    auto* font = find<vorn_widgets::forms::Combobox>("doc-props-font-input");
    ASSERT_NE(font, nullptr);
    const auto& fonts = font->visible();
    const auto inter =
        std::find_if(fonts.begin(), fonts.end(), [](const auto& o) { return o.value == "Inter"; });
    ASSERT_NE(inter, fonts.end());
    font->pick(static_cast<std::size_t>(inter - fonts.begin()));
    auto* size = find<vorn_widgets::forms::Select>("doc-props-size");
    ASSERT_NE(size, nullptr);
    Q_EMIT size->changed(vorn_widgets::forms::SelectOption{"20", "20"});
    vorn_qt::testing::click(toggle("format.bold"));
    pick_color("format.color", 0xFF0000);
    pick_color("format.highlight", 0xFFFF00);
    ASSERT_TRUE(applied(tab));

    // The controls show what the engine pushed back.
    EXPECT_TRUE(wait_until([&] { return toggle("format.bold")->selected(); }, seconds(30)));
    EXPECT_TRUE(wait_until([&] { return color_shown("format.color") == "#FF0000"; }, seconds(30)));
    EXPECT_TRUE(wait_until([&] { return color_shown("format.highlight") == "#FFFF00"; }, seconds(30)))
        << pane_->props().state(".uno:CharBackColor").value_or("none") << " / "
        << pane_->props().state(".uno:BackColor").value_or("none");
    EXPECT_EQ(pane_->props().state(".uno:CharFontName"), "Inter");
    EXPECT_EQ(pane_->props().state(".uno:FontHeight"), "20");

    const std::string flat = flat_of(tab);
    EXPECT_TRUE(holds(flat, "style:font-name=\"Inter\"")) << flat;
    EXPECT_TRUE(holds(flat, "fo:font-size=\"20pt\""));
    EXPECT_TRUE(holds(flat, "fo:font-weight=\"bold\""));
    EXPECT_TRUE(holds(flat, "fo:color=\"#ff0000\""));
    EXPECT_TRUE(holds(flat, "fo:background-color=\"#ffff00\""));

    // No highlight takes it off again.
    auto* popover = find("format.highlight-popover");
    vorn_qt::testing::click(popover->findChild<QWidget*>("trigger"));
    QWidget* clear = nullptr;
    ASSERT_TRUE(wait_until([&] { return (clear = find("format.highlight-clear")); }, seconds(5)));
    vorn_qt::testing::click(clear);
    EXPECT_TRUE(wait_until([&] { return color_shown("format.highlight") == "Automatic"; }, seconds(30)));
    EXPECT_TRUE(holds(flat_of(tab), "fo:background-color=\"transparent\""));
    EXPECT_TRUE(toaster_->toasts().empty());
}

TEST_F(PaneOnEngine, AParagraphIsCentredGetsATabStopAndBecomesAList) {
    auto& tab = open("paragraph.fodt", "<text:p>A paragraph to shape.</text:p>");
    vorn_qt::testing::click(toggle("paragraph.center"));
    ASSERT_TRUE(wait_until([&] { return toggle("paragraph.center")->selected(); }, seconds(30)));
    for (const char* other : {"paragraph.left", "paragraph.right", "paragraph.justify"})
        EXPECT_FALSE(toggle(other)->selected()) << other;

    // 2.5 cm typed into the position field, then added.
    pane_->props().tab_position = 2.5;
    vorn_qt::testing::click(find("doc-props-tab-add"));
    // The stop comes back as its button in the row.
    EXPECT_TRUE(wait_until([&] { return find("doc-props-tab[0]") != nullptr; }, seconds(30)));
    vorn_qt::testing::click(toggle("list.bullets"));
    ASSERT_TRUE(wait_until([&] { return toggle("list.bullets")->selected(); }, seconds(30)));

    const std::string flat = flat_of(tab);
    EXPECT_TRUE(holds(flat, "fo:text-align=\"center\"")) << flat;
    EXPECT_TRUE(holds(flat, "<style:tab-stop style:position=\"0.98")) << flat;  // 2.5 cm
    EXPECT_TRUE(holds(flat, "<text:list "));
    EXPECT_TRUE(toaster_->toasts().empty());
}

TEST_F(PaneOnEngine, TheSectionsFollowTheCursorIntoATableAndOut) {
    auto& tab = open("table.fodt",
                     "<text:p>Before.</text:p><table:table table:name=\"T1\">"
                     "<table:table-column table:number-columns-repeated=\"2\"/>"
                     "<table:table-row><table:table-cell><text:p>a</text:p></table:table-cell>"
                     "<table:table-cell><text:p>b</text:p></table:table-cell></table:table-row>"
                     "</table:table>");
    using S = Section;
    const std::vector<S> text = {S::Text, S::Paragraph, S::Style, S::Page};
    const std::vector<S> table = {S::Table, S::Text, S::Paragraph, S::Style, S::Page};
    EXPECT_TRUE(wait_until([&] { return pane_->shown_sections() == text; }, seconds(30)));
    key(tab, kDown);  // from the paragraph above into the first cell
    EXPECT_TRUE(wait_until([&] { return pane_->shown_sections() == table; }, seconds(30)))
        << pane_->props().state(".uno:DeleteTable").value_or("none");
    key(tab, kHome | kCtrl);
    EXPECT_TRUE(wait_until([&] { return pane_->shown_sections() == text; }, seconds(30)));
}

TEST_F(PaneOnEngine, ANewParagraphStyleIsRefusedUnderATakenNameAndCreatedTrimmed) {
    auto& tab = open("styles.fodt", "<text:p>Styled.</text:p>");
    ASSERT_TRUE(wait_until([&] { return !pane_->props().styles().paragraph.empty(); }, kDeadline));
    vorn_qt::testing::click(find("doc-props-new-style-2"));
    ASSERT_TRUE(wait_until([&] { return pane_->style_dialog() != nullptr; }, seconds(5)));
    auto* dialog = pane_->style_dialog();
    EXPECT_EQ(dialog->input()->objectName(), "doc-style-name");

    dialog->input()->set_text("Heading 1");
    dialog->submit();
    EXPECT_EQ(pane_->style_dialog(), dialog);  // still open, with the refusal
    EXPECT_TRUE(pane_->props().new_style_family.has_value());

    dialog->input()->set_text("  Mine  ");
    dialog->submit();
    EXPECT_FALSE(pane_->props().new_style_family.has_value());
    const auto& names = pane_->props().styles().paragraph;
    ASSERT_TRUE(
        wait_until([&] { return std::find(names.begin(), names.end(), "Mine") != names.end(); }, kDeadline));
    EXPECT_EQ(pane_->style_dialog(), nullptr);
    EXPECT_TRUE(holds(flat_of(tab), "style:name=\"Mine\""));
    EXPECT_TRUE(toaster_->toasts().empty());
}

TEST_F(PaneOnEngine, AClickComesBackAsTheToggleStateQuicklyAndThePaneLooksRightInLightAndDark) {
    auto& tab = open("timing.fodt", "<text:p>Timed words here.</text:p>");
    key(tab, kRight | kShift | kCtrl);
    std::vector<double> ms;
    for (int i = 0; i < 12; ++i) {
        auto* bold = toggle("format.bold");
        const bool before = bold->selected();
        const auto start = steady_clock::now();
        vorn_qt::testing::click(bold);
        ASSERT_TRUE(wait_until([&] { return toggle("format.bold")->selected() != before && applied(tab); },
                               seconds(30)));
        ms.push_back(duration<double, std::milli>(steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("click to pushed state and steady toggle: median %.1f ms, min %.1f ms, max %.1f ms\n",
                ms[ms.size() / 2], ms.front(), ms.back());

    for (bool dark : {false, true}) {
        vorn_widgets::theme::Theme::global().set_mode_now(dark ? vorn_widgets::theme::ThemeMode::Dark
                                                               : vorn_widgets::theme::ThemeMode::Light);
        // The side panel's ground, which the window's shell paints behind the pane.
        QPalette ground = window_->palette();
        ground.setColor(QPalette::Window, vorn_widgets::theme::Theme::global().palette.bg.qcolor());
        window_->setPalette(ground);
        window_->setAutoFillBackground(true);
        QApplication::processEvents();
        EXPECT_TRUE(vorn_qt::testing::grab_png(
            pane_,
            vorn_qt::testing::screenshot_dir() / (dark ? "props-text-dark.png" : "props-text-light.png")));
    }
}

}  // namespace
}  // namespace vorn_doc::props
