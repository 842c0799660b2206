// Screenshots of the icon set and the palettes in light and dark, written to the build folder's screenshots/
// for a person to look at.
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/theme/palette.hpp"
#include "vorn-widgets/typography/formatted.hpp"
#include "vorn-widgets/typography/inline.hpp"

using namespace vorn_widgets;

namespace {

class Gallery : public test::KitTest {};

// Sets the Window colour and turns on automatic filling, which a plain child or top-level widget
// needs to paint that colour itself. Other palette roles stay as they were.
void paint_background(QWidget& w, theme::Hsla bg) {
    QPalette p = w.palette();
    p.setColor(QPalette::Window, bg.qcolor());
    w.setPalette(p);
    w.setAutoFillBackground(true);
}

// Every icon at 24 px in the palette's text colour, 20 to a row.
std::unique_ptr<QWidget> icon_sheet() {
    auto sheet = std::make_unique<QWidget>();
    paint_background(*sheet, theme::Theme::global().palette.bg);
    auto* grid = new QGridLayout(sheet.get());
    grid->setSpacing(12);
    grid->setContentsMargins(16, 16, 16, 16);
    // The cast needs the icon names to be numbered without gaps from 0 to icon_count - 1. Division
    // gives the row and the remainder the column: icon 47 lands in row 2, column 7.
    for (std::uint16_t i = 0; i < primitives::icon_count; ++i) {
        auto* icon = new primitives::Icon(static_cast<primitives::IconName>(i));
        icon->set_size(primitives::IconSize::XXLarge);
        grid->addWidget(icon, i / 20, i % 20);
    }
    sheet->adjustSize();
    return sheet;
}

// Swatches of the 36 tokens with their names, then the chart hues, terminal colours and syntax colours.
class PaletteSheet : public QWidget {
  public:
    // The palette is copied, so the sheet keeps its colours if the theme changes later. The size
    // follows the drawing below: 6 columns of 150 px plus 32 is 932 wide, and 6 rows of 56, 3
    // strips of 64 and 48 more make 576 high. Another token row or strip needs this sum changed
    // too.
    explicit PaletteSheet(const theme::Palette& p) : palette_(p) {
        resize(6 * 150 + 32, 6 * 56 + 3 * 64 + 48);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), palette_.bg.qcolor());
        QFont font("Inter");
        font.setPixelSize(11);
        p.setFont(font);
        for (std::size_t i = 0; i < theme::token_names.size(); ++i) {
            // Tokens fill six columns row by row. Token 8 is in column 2, row 1, so its cell
            // starts at x = 16 + 300 = 316 and y = 16 + 56 = 72. The cell is 8 px smaller than its
            // pitch each way, which leaves the gaps.
            QRectF cell(16 + (i % 6) * 150, 16 + (i / 6) * 56, 142, 48);
            QRectF swatch(cell.left(), cell.top(), 40, 40);
            p.setPen(palette_.border.qcolor());
            p.setBrush(palette_.color(theme::token_names[i]).qcolor());
            p.drawRoundedRect(swatch, 6, 6);
            p.setPen(palette_.fg.qcolor());
            // The name starts 48 px into the cell, 8 px past the 40 px swatch. Taking 8 px off the
            // bottom leaves a height of 40, so the text is centred on the swatch. The length is
            // passed along because the name is not assumed to end in a null byte.
            p.drawText(cell.adjusted(48, 0, 0, -8), Qt::AlignVCenter | Qt::AlignLeft,
                       QString::fromUtf8(theme::token_names[i].data(),
                                         static_cast<int>(theme::token_names[i].size())));
        }
        // Draws one row of swatches below the token grid, which ends at y = 16 + 6 * 56 = 352;
        // rows 0, 1 and 2 start at 352, 416 and 480. Swatches are 54 px apart and do not wrap, so
        // 17 fit within the 932 px width.
        auto strip = [&](int row, std::span<const theme::Hsla> colors) {
            for (std::size_t i = 0; i < colors.size(); ++i) {
                p.setPen(Qt::NoPen);
                p.setBrush(colors[i].qcolor());
                p.drawRoundedRect(QRectF(16 + i * 54, 16 + 6 * 56 + row * 64, 48, 48), 6, 6);
            }
        };
        strip(0, palette_.chart);
        strip(1, palette_.ansi);
        const auto& s = palette_.syntax;
        // The syntax colours are separate fields, so they are gathered into an array for strip()
        // to walk. Thirteen of them end at x = 16 + 12 * 54 + 48 = 712.
        const theme::Hsla syntax[] = {s.keyword,   s.string,      s.number,   s.comment, s.function,
                                      s.type_name, s.constant,    s.property, s.tag,     s.attribute,
                                      s.operator_, s.punctuation, s.variable};
        strip(2, syntax);
    }

  private:
    theme::Palette palette_;
};

// A text in `fg_muted`.
template <typename W>
W* muted(W* w) {
    // Changes a copy of the widget's palette and sets it back, then returns the same pointer with
    // its own type, so a call can wrap a `new` expression inside addWidget().
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, theme::Theme::global().palette.fg_muted.qcolor());
    w->setPalette(p);
    return w;
}

// Key caps of a few bindings on the palette's background, and a relative time and a built-in text in en-US
// and in zh-CN.
std::unique_ptr<QWidget> caps_sheet() {
    auto sheet = std::make_unique<QWidget>();
    paint_background(*sheet, theme::Theme::global().palette.bg);
    auto* column = new QVBoxLayout(sheet.get());
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    for (const char* binding :
         {"secondary-shift-p", "ctrl-k ctrl-s", "alt-enter", "shift-f6", "super-escape"})
        column->addWidget(new typography::KbdCombo(binding));
    for (const char* tag : {"en-US", "zh-CN"}) {
        // The language is installed before the widgets of that pass are made, since tr() is
        // evaluated right here. The tag is also part of the time's id, which keeps the two ids
        // different.
        i18n::install(i18n::I18n(tag));
        column->addWidget(muted(new typography::RelativeTime(
            std::string("when-") + tag, vorn_qt::clock().wall() - std::chrono::minutes(5))));
        column->addWidget(muted(new QLabel(i18n::tr("theme.size.sample"))));
    }
    // The installed language is shared state; removing it keeps zh-CN from carrying over into the
    // next sheet or test.
    i18n::uninstall();
    sheet->adjustSize();
    return sheet;
}

// Whether an image has more than one colour (something was drawn on the background).
bool drawn(const std::filesystem::path& file) {
    // A missing or unreadable file gives a null image and counts as not drawn.
    QImage image(QString::fromStdString(file.string()));
    if (image.isNull()) return false;
    // The top-left pixel stands for the background, and every third pixel in both directions is
    // compared with it. That is quick and enough for icons or text, but a mark that falls between
    // the sampled pixels goes unnoticed.
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != first) return true;
    return false;
}

// Writes three sheets per mode, six files in all. The mode is set at the top of each pass because
// the sheets read the global theme as they are built. A failed grab ends the test, since the check
// after it would have no fresh file to read, while a blank image is recorded and the remaining
// sheets are still written.
TEST_F(Gallery, IconsPalettesAndKeyCapsInLightAndDark) {
    const auto dir = vorn_qt::testing::screenshot_dir();
    for (auto mode : {theme::ThemeMode::Light, theme::ThemeMode::Dark}) {
        theme::Theme::global().set_mode_now(mode);
        const std::string name = mode == theme::ThemeMode::Dark ? "dark" : "light";
        auto icons = icon_sheet();
        const auto icons_png = dir / ("icons-" + name + ".png");
        ASSERT_TRUE(vorn_qt::testing::grab_png(icons.get(), icons_png));
        EXPECT_TRUE(drawn(icons_png));
        PaletteSheet sheet(theme::Theme::global().palette);
        const auto palette_png = dir / ("palette-" + name + ".png");
        ASSERT_TRUE(vorn_qt::testing::grab_png(&sheet, palette_png));
        EXPECT_TRUE(drawn(palette_png));
        auto caps = caps_sheet();
        const auto caps_png = dir / ("keys-" + name + ".png");
        ASSERT_TRUE(vorn_qt::testing::grab_png(caps.get(), caps_png));
        EXPECT_TRUE(drawn(caps_png));
    }
}

}  // namespace
