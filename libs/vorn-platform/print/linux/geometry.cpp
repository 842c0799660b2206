// Page boxes through the page tree, displayed sizes, the proposed paper and the placement of pages on sheets.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <fstream>
#include <iterator>

#include "vorn-platform/print/linux/sheets.hpp"

namespace vorn_platform::print::linux::sheets {

namespace {

using vorn::Error;
using vorn::ErrorKind;

Error bad(std::string m) { return Error(ErrorKind::InvalidData, std::move(m)); }

// A direct integer or real.
vorn::Result<double> direct_number(QPDFObjectHandle item) {
    if (item.isIndirect() || !item.isNumber()) return vorn::fail(type_error("Integer or Real", item));
    return item.getNumericValue();
}

// Accepts any two opposite corners and returns left, bottom, right, top: [612 792 0 0] becomes 0 0
// 612 792. Later widths and overlaps rely on this order.
vorn::Result<std::array<double, 4>> read_box(QPDFObjectHandle value) {
    if (!value.isArray()) return vorn::fail(type_error("Array", value));
    std::vector<double> numbers;
    for (auto& item : value.getArrayAsVector()) {
        auto n = direct_number(item);
        if (!n) return vorn::fail(n.error());
        numbers.push_back(*n);
    }
    if (numbers.size() != 4) return vorn::fail(bad(fmt::format("a page box has {} numbers", numbers.size())));
    return std::array<double, 4>{std::min(numbers[0], numbers[2]), std::min(numbers[1], numbers[3]),
                                 std::max(numbers[0], numbers[2]), std::max(numbers[1], numbers[3])};
}

}  // namespace

// For an indirect object the message begins with its number and generation, as in "object 12 0:
// expected Array, found integer".
Error type_error(const char* expected, QPDFObjectHandle found) {
    std::string where;
    if (found.isIndirect()) where = fmt::format("object {} {}: ", found.getObjectID(), found.getGeneration());
    return bad(fmt::format("{}expected {}, found {}", where, expected, found.getTypeName()));
}

// Puts the calling thread into the C locale, where the decimal mark is a point, for as long as the
// object lives. The initializer of previous_ reads classic_, so classic_ must be declared first.
// When newlocale fails, the locale stays as it was.
ClassicNumbers::ClassicNumbers()
    : classic_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0))),
      previous_(classic_ ? uselocale(classic_) : static_cast<locale_t>(0)) {}

ClassicNumbers::~ClassicNumbers() {
    if (!classic_) return;
    // The thread has to leave the locale before it is freed, and this must happen on the thread
    // that constructed the object.
    uselocale(previous_);
    freelocale(classic_);
}

// Applies this matrix first and n second; the order matters. Doubling and then moving by 10 takes
// x = 1 to 12, while moving first gives 22.
Matrix Matrix::then(const Matrix& n) const {
    return {a * n.a + b * n.c, a * n.b + b * n.d,       c * n.a + d * n.c,
            c * n.b + d * n.d, e * n.a + f * n.c + n.e, e * n.b + f * n.d + n.f};
}

std::string matrix_text(const Matrix& m) {
    // Fixed decimals, because PDF numbers may not use an exponent.
    return fmt::format("{:.4f} {:.4f} {:.4f} {:.4f} {:.4f} {:.4f}", m.a, m.b, m.c, m.d, m.e, m.f);
}

std::pair<double, double> PageBox::displayed() const {
    if (rotate == 90 || rotate == 270) return {height(), width()};
    return {width(), height()};
}

// Scales by the unit and turns clockwise so that the displayed page has its lower left corner at
// 0, 0. Letter at 90 gives [0 -1 1 0 0 612]: the corner 0, 0 goes to 0, 612 and 612, 792 goes to
// 792, 0. The offsets need width() and height() with the unit already applied.
Matrix PageBox::turn_matrix() const {
    const double u = user_unit, w = width(), h = height();
    switch (rotate) {
        case 90:
            return {0, -u, u, 0, -u * y0, u * x0 + w};
        case 180:
            return {-u, 0, 0, -u, u * x0 + w, u * y0 + h};
        case 270:
            return {0, u, -u, 0, u * y0 + h, -u * x0};
        default:
            return {u, 0, 0, u, -u * x0, -u * y0};
    }
}

// Walks from the page up through /Parent, and the nearest value wins. An empty optional means that
// no node has the key, which is not an error here.
vorn::Result<std::optional<QPDFObjectHandle>> inherited_attribute(QPDFObjectHandle page,
                                                                  const std::string& key) {
    if (!page.isDictionary()) return vorn::fail(type_error("Dictionary", page));
    QPDFObjectHandle current = page;
    for (int examined = 1;; ++examined) {
        if (current.hasKey(key)) return std::optional<QPDFObjectHandle>(current.getKey(key));
        if (!current.hasKey("/Parent")) return std::optional<QPDFObjectHandle>();
        // Also ends the walk when the parents form a loop. The 64th node is still searched; only a
        // step beyond it fails.
        if (examined == 64) return vorn::fail(bad("the page tree is deeper than 64"));
        QPDFObjectHandle parent = current.getKey("/Parent");
        if (!parent.isDictionary()) return vorn::fail(type_error("Dictionary", parent));
        current = parent;
    }
}

vorn::Result<PageBox> page_box(QPDFObjectHandle page) {
    auto media = inherited_attribute(page, "/MediaBox");
    if (!media) return vorn::fail(media.error());
    if (!*media) return vorn::fail(bad("a page has no media box"));
    auto m = read_box(**media);
    if (!m) return vorn::fail(m.error());
    std::array<double, 4> box = *m;

    auto crop = inherited_attribute(page, "/CropBox");
    if (!crop) return vorn::fail(crop.error());
    if (*crop) {
        auto c = read_box(**crop);
        if (!c) return vorn::fail(c.error());
        // Keeps only the part inside the media box: a crop of -10 0 300 900 on 0 0 612 792 gives 0
        // 0 300 792.
        box = {std::max(box[0], (*c)[0]), std::max(box[1], (*c)[1]), std::min(box[2], (*c)[2]),
               std::min(box[3], (*c)[3])};
    }
    // Boxes that do not meet leave crossed edges: a crop starting at 700 on a page 612 wide gives
    // left 700 and right 612. A media box without area ends here too.
    if (box[0] >= box[2] || box[1] >= box[3])
        return vorn::fail(bad("a page's crop box lies outside its media box"));

    PageBox out{box[0], box[1], box[2], box[3], 1, 0};
    // Read from the page alone, as this key is not inherited through the tree.
    if (page.hasKey("/UserUnit")) {
        QPDFObjectHandle unit = page.getKey("/UserUnit");
        if (!unit.isNumber()) return vorn::fail(type_error("Integer or Real", unit));
        out.user_unit = unit.getNumericValue();
    }
    auto rotate = inherited_attribute(page, "/Rotate");
    if (!rotate) return vorn::fail(rotate.error());
    if (*rotate) {
        if (!(*rotate)->isInteger()) return vorn::fail(type_error("Integer", **rotate));
        std::int64_t r = (*rotate)->getIntValue() % 360;
        // The remainder keeps the sign in C++, so -90 stays -90 and becomes 270 here; 450 is
        // already 90.
        out.rotate = r < 0 ? r + 360 : r;
    }
    // Written as a negation so that a unit that is not a number fails too.
    if (!(out.user_unit > 0) || out.rotate % 90 != 0)
        return vorn::fail(
            bad(fmt::format("a page has a unit of {} or a turn of {}", out.user_unit, out.rotate)));
    return out;
}

vorn::Result<std::vector<std::pair<double, double>>> page_sizes(const std::string& path) {
    // Has to stand before the parsing and last until the sizes are read.
    ClassicNumbers numbers;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(path.c_str());
        std::vector<std::pair<double, double>> sizes;
        for (auto& page : pdf.getAllPages()) {
            auto box = page_box(page);
            if (!box) return vorn::fail(box.error());
            sizes.push_back(box->displayed());
        }
        return sizes;
    } catch (const std::exception& e) {
        // QPDF reports damaged files by throwing; caught here, the failure reaches the job's
        // caller as a value and does not end the thread.
        return vorn::fail(bad(e.what()));
    }
}

// The longest short side and the longest long side may come from different pages, so each page
// fits in one direction. For 612 by 792 and 842 by 595 the sides are 612 and 842; the second page
// has the larger area and is landscape, so the result is 842 by 612.
std::optional<std::pair<double, double>> paper_for_pages(
    const std::vector<std::pair<double, double>>& sizes) {
    if (sizes.empty()) return std::nullopt;
    double short_side = 0, long_side = 0;
    std::size_t largest = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        auto [w, h] = sizes[i];
        short_side = std::max(short_side, std::min(w, h));
        long_side = std::max(long_side, std::max(w, h));
        if (w * h > sizes[largest].first * sizes[largest].second) largest = i;
    }
    auto [w, h] = sizes[largest];
    bool landscape = w > h;
    // A square page has no direction of its own, so one landscape page among the others decides.
    if (w == h)
        landscape = std::any_of(sizes.begin(), sizes.end(), [](const auto& s) { return s.first > s.second; });
    if (landscape) return std::pair{long_side, short_side};
    return std::pair{short_side, long_side};
}

// Tries each split of n without empty cells and keeps the one with the largest page scale; n must
// be at least 1. Four Letter pages on Letter reach 0.25 as 4 by 1 or 1 by 4 and 0.5 as 2 by 2. A
// tie keeps the earlier candidate, beginning with a single row.
Grid choose_grid(double sheet_width, double sheet_height, std::uint32_t n, double widest, double tallest) {
    auto scale_of = [&](std::uint32_t c, std::uint32_t r) {
        return std::min(sheet_width / c / widest, sheet_height / r / tallest);
    };
    Grid best{n, 1};
    double best_scale = scale_of(n, 1);
    for (std::uint32_t c = 1; c < n; ++c) {
        if (n % c != 0) continue;
        double s = scale_of(c, n / c);
        if (s > best_scale) {
            best = {c, n / c};
            best_scale = s;
        }
    }
    return best;
}

Placement place_in_cell(std::uint64_t page, const PageBox& box, std::uint32_t slot, Grid grid, Layout layout,
                        std::pair<double, double> cell, double sheet_height, double scale) {
    std::uint32_t row, column;
    // On 3 columns and 2 rows, slot 4 is row 1, column 1 when rows fill first, and column 2, row 0
    // otherwise. The mirroring below works on either result.
    if (layout.horizontal_first) {
        row = slot / grid.columns;
        column = slot % grid.columns;
    } else {
        column = slot / grid.rows;
        row = slot % grid.rows;
    }
    if (layout.right_to_left) column = grid.columns - 1 - column;
    if (layout.bottom_to_top) row = grid.rows - 1 - row;
    auto [cw, ch] = cell;
    // Rows count from the top but y grows upwards: on a sheet 792 high with cells of 396, row 0
    // starts at y = 396.
    double x = column * cw, y = sheet_height - (row + 1) * ch;
    auto [dw, dh] = box.displayed();
    // The smaller ratio makes the whole page fit; a scale above 1 lets it grow past the cell,
    // still centred.
    double s = scale * std::min(cw / dw, ch / dh);
    double X = x + (cw - dw * s) / 2, Y = y + (ch - dh * s) / 2;
    return {page, box.turn_matrix().then({s, 0, 0, s, X, Y})};
}

vorn::Result<Placement> place_on_sheet(std::uint64_t page, const PageBox& box,
                                       std::pair<double, double> sheet, double scale) {
    auto [dw, dh] = box.displayed();
    double sw = dw * scale, sh = dh * scale;
    auto [W, H] = sheet;
    Matrix t = box.turn_matrix();
    // Half a point of slack absorbs rounded paper sizes. The page goes to the upper left corner,
    // so spare room is at the right and below.
    if (sw <= W + 0.5 && sh <= H + 0.5) return Placement{page, t.then({scale, 0, 0, scale, 0, H - sh})};
    // Tries a quarter turn only when the upright page does not fit. A page of 792 by 612 on a 612
    // by 792 sheet gets [0 1 -1 0 612 0], which fills the sheet.
    if (sh <= W + 0.5 && sw <= H + 0.5) return Placement{page, t.then({0, scale, -scale, 0, sh, H - sw})};
    // The page index counts from 0, while the message counts from 1.
    return vorn::fail(bad(fmt::format("page {} at {:.0f}% is larger than the {:.0f} × {:.0f} mm paper",
                                      page + 1, scale * 100, W / kPointsPerMm, H / kPointsPerMm)));
}

}  // namespace vorn_platform::print::linux::sheets
