#pragma once
// The two translations around the desktop's print dialog: the paper offered to it as a page setup, and its
// answer (settings and page setup) read into the one record that page imposition needs.
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "vorn-base/error.hpp"

namespace vorn_platform::print::linux {

enum class PageSet { All, Even, Odd };

struct PrintDialogSettings {
    // 0-based inclusive ranges in the dialog's order; none: all pages.
    std::optional<std::vector<std::pair<std::uint32_t, std::uint32_t>>> pages;
    double scale = 1;  // 1 = 100 %
    double sheet_width = 0;
    double sheet_height = 0;  // points, orientation applied
    std::uint32_t n_copies = 1;
    std::uint32_t number_up = 1;
    bool reverse = false;
    bool collate = true;
    bool horizontal_first = true;
    bool right_to_left = false;
    bool bottom_to_top = false;
    bool turn = false;  // the sheet is turned by 180 degrees
    PageSet page_set = PageSet::All;
};

struct PaperSize {
    std::string_view name;
    std::string_view display_name;
    double width_mm;
    double height_mm;
};

inline constexpr PaperSize kPapers[] = {
    {"iso_a3", "A3", 297, 420},
    {"iso_a4", "A4", 210, 297},
    {"iso_a5", "A5", 148, 210},
    {"iso_b5", "B5", 176, 250},
    {"na_letter", "US Letter", 215.9, 279.4},
    {"na_legal", "US Legal", 215.9, 355.6},
};

inline constexpr double kPointsPerMm = 72.0 / 25.4;

// An a{sv} dictionary whose entries keep their order on the bus.
using OrderedDict = std::vector<std::pair<QString, QVariant>>;

// The portal's page-setup dictionary for a paper of width × height points, naming the standard paper it
// matches (2 mm smaller to half a point larger) or a custom one.
OrderedDict page_setup_for(double width, double height);

// The dialog's answer; values may be wrapped once more in a variant.
vorn::Result<PrintDialogSettings> read_print_dialog_settings(const QVariantMap& settings,
                                                             const QVariantMap& page_setup);

}  // namespace vorn_platform::print::linux
