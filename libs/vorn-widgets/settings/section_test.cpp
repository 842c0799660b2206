/*
 * Checks the settings page, its rows and the theme control by sending Qt events or emitting
 * signals directly and then looking at what the callbacks received, what was logged and which way
 * the layouts run. The page tests share a fixture that records the opened keys. The widths used
 * for wrapping come from the constants in section.cpp and must change with them.
 */
#include "vorn-widgets/settings/section.hpp"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <vector>

#include "vorn-widgets/forms/switch.hpp"
#include "vorn-widgets/kit_test.hpp"

namespace vorn_widgets::settings::section {
namespace {

using vorn_qt::testing::find_by_id;
using vorn_qt::testing::logged;

// Sends one event straight to the widget, without a real pointer. A release names the left button
// as its cause but reports no button as still held, as Qt does.
void mouse(QWidget* w, QEvent::Type type) {
    const QPointF at(5, 5);
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

class SettingsTest : public test::KitTest {
  protected:
    std::vector<QString> opened;
    // Builds a page with two sections whose handler appends to opened. The handler captures the
    // fixture, which outlives the page made inside a test.
    std::unique_ptr<SettingsLayout> page(std::optional<QString> current) {
        return std::make_unique<SettingsLayout>(
            "settings",
            std::vector<SectionEntry>{{"general", "General", primitives::IconName::Square},
                                      {"storage", "Storage", primitives::IconName::Copy}},
            current, [this](const QString& k) { opened.push_back(k); }, new QWidget);
    }
};

TEST_F(SettingsTest, EverySelectionIsLoggedAndPassedOnEvenTheCurrentOne) {
    auto p = page(QString("general"));
    // This section is already the current one, and its click must still reach the handler.
    mouse(find_by_id(p.get(), "sections/section-general"), QEvent::MouseButtonRelease);
    mouse(find_by_id(p.get(), "sections/section-storage"), QEvent::MouseButtonRelease);
    EXPECT_EQ(opened, (std::vector<QString>{"general", "storage"}));
    EXPECT_EQ(logged("settings: open general", "vorn_widgets::settings::section").size(), 1u);
    EXPECT_EQ(logged("settings: open storage").size(), 1u);
}

// Return takes the on_activate path, which calls the handler without logging. Comparing the whole
// vector also proves that the press and release together open the section only once.
TEST_F(SettingsTest, ActivatingASectionOpensItWithoutALogLine) {
    auto p = page(QString("storage"));
    p->show();
    p->list()->setFocus();
    for (auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent e(type, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(p->list(), &e);
    }
    EXPECT_EQ(opened, std::vector<QString>{"storage"});
    EXPECT_TRUE(logged("settings: open storage").empty());
}

TEST_F(SettingsTest, NoCurrentSectionSelectsNothingAndANewHandlerReplacesTheOld) {
    auto p = page(std::nullopt);
    EXPECT_TRUE(p->list()->selected().isEmpty());
    int other = 0;
    // Replaces the handler that fills opened. Had it been added beside the first, the click below
    // would also leave a key there.
    p->set_on_open([&](const QString&) { ++other; });
    mouse(find_by_id(p.get(), "sections/section-storage"), QEvent::MouseButtonRelease);
    EXPECT_EQ(other, 1);
    EXPECT_TRUE(opened.empty()) << "the first handler is gone";
}

TEST_F(SettingsTest, NarrowWindowsWrapTheContentBelowTheList) {
    auto p = page(QString("general"));
    // One pixel under the limit of 2 * 160 + 24 = 344; the resize to 344 further down is the first
    // width that fits both columns.
    p->resize(343, 300);
    // Qt holds back the resize event of a hidden widget until it is shown, and wrapping is decided
    // in that event.
    p->show();
    QApplication::processEvents();
    EXPECT_TRUE(p->wrapped());
    p->resize(344, 300);
    QApplication::processEvents();
    EXPECT_FALSE(p->wrapped());
}

TEST_F(SettingsTest, RowsCarryTheirLabelAsIdAndNameAndWrapALongControl) {
    SettingsRow row("Autosave", QString("Saves every few minutes"), new forms::Switch("autosave", true));
    EXPECT_EQ(row.objectName(), "settings-row-Autosave");
    EXPECT_EQ(row.accessibleName(), "Autosave");
    EXPECT_EQ(row.accessibleDescription(), "Saves every few minutes");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&row)->role(), QAccessible::Grouping);
    row.resize(600, 60);
    row.show();
    QApplication::processEvents();
    EXPECT_FALSE(row.wrapped());
    // Text minimum and gap take 160 + 16 = 176, so only 4 px would be left for the switch.
    row.resize(180, 60);
    QApplication::processEvents();
    EXPECT_TRUE(row.wrapped());
    SettingsRow bare("Plain");
    // Far below the 160 px text minimum, yet resizeEvent returns early when there is no control.
    bare.resize(100, 40);
    bare.show();
    EXPECT_FALSE(bare.wrapped()) << "a row without a control has only its text";
}

}  // namespace
}  // namespace vorn_widgets::settings::section

#include "vorn-widgets/settings/appearance.hpp"

namespace vorn_widgets::settings::appearance {
namespace {

using vorn_qt::testing::logged;

class AppearanceTest : public test::KitTest {};

// The signal is emitted by hand in place of a click, which runs only the control's own handler.
// The selection therefore has to stay on System until the owner calls set_choice.
TEST_F(AppearanceTest, PickingASegmentReportsItsChoiceAndNeverTouchesTheTheme) {
    std::vector<ThemeChoice> got;
    ThemeSelector selector("settings-appearance", ThemeChoice::System,
                           [&](ThemeChoice c) { got.push_back(c); });
    EXPECT_EQ(selector.selected(), "theme.system");
    // Segments follow the order of the choices table, and their labels are the translated keys.
    EXPECT_EQ(selector.segment(0)->segment().label, "Light");
    EXPECT_EQ(selector.segment(2)->segment().label, "System");
    Q_EMIT selector.changed("theme.dark");
    EXPECT_EQ(got, std::vector{ThemeChoice::Dark});
    EXPECT_EQ(logged("theme selector: Dark", "vorn_widgets::settings::appearance").size(), 1u);
    EXPECT_FALSE(theme::Theme::global().is_dark());
    EXPECT_EQ(selector.selected(), "theme.system") << "the owner passes the new choice back";
}

// The key is in no table entry, so the lookup ends in contract_stop. The death test runs the
// statement in a child process and matches the message it prints.
TEST_F(AppearanceTest, AValueNoneOfTheThreeStops) {
    ThemeSelector selector("settings-appearance", ThemeChoice::System, [](ThemeChoice) {});
    EXPECT_DEATH(Q_EMIT selector.changed("theme.sepia"), "an appearance the control offers");
}

}  // namespace
}  // namespace vorn_widgets::settings::appearance
