/*
 * Checks the wrapping row by exact geometry: blocks of known size go into a layout on a shown
 * host, and rectangles, hint, minimum and height are compared with numbers that follow from the
 * sizes and gaps. One test places the items at a given width, the other asks for sizes and then
 * adds margins. Both build a fresh Row per case, so no case inherits another's geometry or hidden
 * block.
 */
#include "vorn-widgets/layout/wrap.hpp"

#include <optional>
#include <string>
#include <vector>

#include "vorn-widgets/kit_test.hpp"

namespace vorn_widgets::layout {
namespace {

class WrapLayoutTest : public test::KitTest {};

// A block that asks for its size and can be narrowed to half its width.
class Block : public QWidget {
  public:
    Block(QSize size, QWidget* parent) : QWidget(parent), size_(size) {}
    QSize sizeHint() const override { return size_; }
    QSize minimumSizeHint() const override { return {size_.width() / 2, size_.height()}; }

  private:
    QSize size_;
};

// Blocks of 40x20, 60x30 and 50x20 in a wrapping row on a shown host.
struct Row {
    QWidget host;
    WrapLayout* layout;
    std::vector<QWidget*> blocks;

    // The host is declared before the layout, so it exists when its address is passed. It is the
    // blocks' parent and deletes them; `blocks` only points at them.
    explicit Row(WrapOptions options) : layout(new WrapLayout(&host, options)) {
        for (QSize s : {QSize(40, 20), QSize(60, 30), QSize(50, 20)}) {
            auto* block = new Block(s, &host);
            layout->addWidget(block);
            blocks.push_back(block);
        }
        host.resize(400, 200);
        host.show();
    }
};

TEST_F(WrapLayoutTest, EachLineTakesTheItemsThatFitAlignedAsAskedOnItsMiddle) {
    struct Case {
        std::string name;
        WrapOptions options;
        int width;
        std::optional<int> hidden;
        std::vector<QRect> placed;
        int height;
    };
    // Left at 120: 40 + 8 + 60 = 108 fits, 8 + 50 more does not, so the third block starts at y 30
    // + 8 = 38 and the height is 58. The 20 px block sits (30 - 20) / 2 = 5 down. Right alignment
    // shifts the lines by 12 and 70, centring by half of that.
    const std::vector<Case> cases = {
        {"left", {}, 120, {}, {{0, 5, 40, 20}, {48, 0, 60, 30}, {0, 38, 50, 20}}, 58},
        {"right",
         {.align = Qt::AlignRight},
         120,
         {},
         {{12, 5, 40, 20}, {60, 0, 60, 30}, {70, 38, 50, 20}},
         58},
        {"centred",
         {.align = Qt::AlignHCenter},
         120,
         {},
         {{6, 5, 40, 20}, {54, 0, 60, 30}, {35, 38, 50, 20}},
         58},
        {"gap 4, all fit", {.gap = 4}, 158, {}, {{0, 5, 40, 20}, {44, 0, 60, 30}, {108, 5, 50, 20}}, 30},
        {"wider than the row: narrowed, a line each",
         {},
         45,
         {},
         {{0, 0, 40, 20}, {0, 28, 45, 30}, {0, 66, 45, 20}},
         86},
        {"a hidden item takes no room", {}, 100, 1, {{0, 0, 40, 20}, {}, {48, 0, 50, 20}}, 20},
    };
    for (const Case& c : cases) {
        Row row(c.options);
        if (c.hidden) row.blocks[static_cast<std::size_t>(*c.hidden)]->hide();
        row.layout->setGeometry(QRect(0, 0, c.width, 200));
        EXPECT_EQ(row.layout->heightForWidth(c.width), c.height) << c.name;
        for (std::size_t i = 0; i < row.blocks.size(); ++i) {
            // A null rectangle marks the hidden block, whose geometry is not checked.
            if (!c.placed[i].isNull()) {
                EXPECT_EQ(row.blocks[i]->geometry(), c.placed[i]) << c.name << " item " << i;
            }
        }
    }
}

TEST_F(WrapLayoutTest, TheHintIsOneLineUpToItsWidthAndTheMinimumAsAsked) {
    struct Case {
        std::string name;
        WrapOptions options;
        QSize hint, minimum;
    };
    // One line is 40 + 60 + 50 + 2 * 8 = 166 wide. At 100 no two neighbours fit (40 + 8 + 60 =
    // 108), so three lines take 20 + 30 + 20 + 2 * 8 = 86. The minimum width 30 is half of the
    // widest block.
    const std::vector<Case> cases = {
        {"one line; the widest and tallest minimum", {}, {166, 30}, {30, 30}},
        {"hint at most 100: the lines at 100", {.hint_width = 100}, {100, 86}, {30, 30}},
        {"no minimum width", {.no_minimum_width = true}, {166, 30}, {0, 30}},
        {"the lines at the minimum width", {.minimum_height_of_lines = true}, {166, 30}, {30, 86}},
    };
    for (const Case& c : cases) {
        Row row(c.options);
        EXPECT_EQ(row.layout->sizeHint(), c.hint) << c.name;
        EXPECT_EQ(row.layout->minimumSize(), c.minimum) << c.name;
    }
    // Margins surround the lines.
    Row row({.align = Qt::AlignRight});
    // The hint grows by the margins, 166 + 48 and 30 + 32. A width of 168 leaves 120 inside, so
    // the right-aligned case above returns, moved by (24, 16).
    row.layout->setContentsMargins(24, 16, 24, 16);
    EXPECT_EQ(row.layout->sizeHint(), QSize(214, 62));
    row.layout->setGeometry(QRect(0, 0, 168, 200));
    EXPECT_EQ(row.blocks[0]->geometry(), QRect(36, 21, 40, 20));
    EXPECT_EQ(row.blocks[2]->geometry(), QRect(94, 54, 50, 20));
    EXPECT_EQ(row.layout->heightForWidth(168), 90);
}

}  // namespace
}  // namespace vorn_widgets::layout
