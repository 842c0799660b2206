#pragma once
// Page imposition: the print file's pages become form XObjects and every printed sheet a page that draws one
// or more of them, with page choice, page set, reverse order, copies and collation done inside the PDF.
// Also the page geometry it needs and the flattening of printable annotations into the forms.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <clocale>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-platform/print/linux/settings.hpp"

namespace vorn_platform::print::linux::sheets {

// PDF convention: (x, y) -> (a x + c y + e, b x + d y + f).
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    // This matrix applied first, then `next`.
    Matrix then(const Matrix& next) const;
    bool operator==(const Matrix&) const = default;
};

// The six numbers with four decimals each, as content streams write them ("1.0000 0.0000 ...").
std::string matrix_text(const Matrix& m);

struct PageBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the effective box in page units
    double user_unit = 1;
    std::int64_t rotate = 0;  // 0, 90, 180 or 270

    double width() const { return (x1 - x0) * user_unit; }
    double height() const { return (y1 - y0) * user_unit; }
    // The size as shown: width and height exchanged for a quarter turn.
    std::pair<double, double> displayed() const;
    // Maps the effective box onto (0, 0)-(dw, dh) in points, turned clockwise by rotate.
    Matrix turn_matrix() const;
};

struct Placement {
    std::uint64_t page = 0;
    Matrix matrix;
};

struct Grid {
    std::uint32_t columns = 1;
    std::uint32_t rows = 1;
};

struct Layout {
    bool horizontal_first = true;
    bool right_to_left = false;
    bool bottom_to_top = false;
};

struct AnnotationDraw {
    QPDFObjGen appearance;
    Matrix matrix;
};

// The value of key for a page, looked up through at most 64 dictionaries of the page tree.
vorn::Result<std::optional<QPDFObjectHandle>> inherited_attribute(QPDFObjectHandle page,
                                                                  const std::string& key);
vorn::Result<PageBox> page_box(QPDFObjectHandle page);
// The displayed size of every page of the PDF at path, in page order.
vorn::Result<std::vector<std::pair<double, double>>> page_sizes(const std::string& path);
// The paper that suits the pages: the longest short and long sides, oriented like the largest page.
std::optional<std::pair<double, double>> paper_for_pages(const std::vector<std::pair<double, double>>& sizes);
Grid choose_grid(double sheet_width, double sheet_height, std::uint32_t n, double widest, double tallest);
Placement place_in_cell(std::uint64_t page, const PageBox& box, std::uint32_t slot, Grid grid, Layout layout,
                        std::pair<double, double> cell, double sheet_height, double scale);
vorn::Result<Placement> place_on_sheet(std::uint64_t page, const PageBox& box,
                                       std::pair<double, double> sheet, double scale);

// The printable annotations of a page (which has Annots), in Annots order.
vorn::Result<std::vector<AnnotationDraw>> flatten_annotations(QPDF& pdf, QPDFObjectHandle page,
                                                              std::int64_t rotate);
// The appearance stream an annotation prints with; none when it is skipped.
vorn::Result<std::optional<QPDFObjGen>> annotation_appearance(QPDFObjectHandle annotation);
// Names the annotations "VornAnnot{n}", appends their drawing lines and enters them in the XObject
// dictionary.
vorn::Status draw_annotations(QPDF& pdf, std::string& content, QPDFObjectHandle xobjects,
                              const std::vector<AnnotationDraw>& draws);

// The complete imposed PDF; the file at path is only read.
vorn::Result<std::vector<std::uint8_t>> impose_pages(const std::string& path,
                                                     const PrintDialogSettings& settings);

// qpdf reads real numbers with the C library, which follows the process locale (the app takes it from LANG,
// and a comma locale reads 595.28 as 595); the PDF work runs under the "C" locale on its thread meanwhile.
class ClassicNumbers {
  public:
    ClassicNumbers();
    ~ClassicNumbers();
    ClassicNumbers(const ClassicNumbers&) = delete;
    ClassicNumbers& operator=(const ClassicNumbers&) = delete;

  private:
    locale_t classic_;
    locale_t previous_;
};

// The reader's failures as values: a type mismatch names the expected and the found kind.
vorn::Error type_error(const char* expected, QPDFObjectHandle found);

}  // namespace vorn_platform::print::linux::sheets
