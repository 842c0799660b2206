/*
 * Turns a paper size in points into a page-setup dictionary in millimetres, and turns the dialog's
 * two loosely typed maps back into one checked record in points. The reader fetches text through
 * text_of, which looks through a variant wrapper, and hands it to the parsers for counts, flags,
 * ranges and scale. An absent setting takes a default, while a present value that cannot be used
 * is an error, so a bad answer is not printed as if nothing had been chosen. Width, Height and
 * Orientation of the page setup have no default. The first failure ends the reading and the
 * half-filled record is dropped.
 */
#include "vorn-platform/print/linux/settings.hpp"

#include <fmt/format.h>
#include <QDBusVariant>

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace vorn_platform::print::linux {

namespace {

using vorn::Error;
using vorn::ErrorKind;

// Strips ASCII blanks by explicit comparison, so the result does not depend on the locale. It
// returns a view into the caller's characters, which must outlive it; text made of blanks alone
// gives an empty view.
std::string_view trim(std::string_view s) {
    auto ws = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!s.empty() && ws(s.front())) s.remove_prefix(1);
    while (!s.empty() && ws(s.back())) s.remove_suffix(1);
    return s;
}

Error bad(std::string m) { return Error(ErrorKind::InvalidData, std::move(m)); }

// An unsigned 32-bit decimal, a leading plus sign allowed.
vorn::Result<std::uint32_t> parse_u32(std::string_view s) {
    if (s.empty()) return vorn::fail(bad("cannot parse integer from empty string"));
    std::string_view digits = s;
    // from_chars does not take a plus sign, so it is removed here; a lone "+" then leaves nothing
    // and fails below.
    if (digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return vorn::fail(bad("invalid digit found in string"));
    // from_chars would stop quietly at the first stray character and read "12x" as 12, so the
    // whole text is checked beforehand. After this loop the only failure left is overflow, for
    // example 99999999999.
    for (char c : digits)
        if (c < '0' || c > '9') return vorn::fail(bad("invalid digit found in string"));
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec == std::errc::result_out_of_range)
        return vorn::fail(bad("number too large to fit in target type"));
    return value;
}

// Accepts what strtod accepts, including "inf" and "nan", and a number too large comes back as
// infinity. The caller must therefore check the range and finiteness itself.
vorn::Result<double> parse_f64(std::string_view s) {
    std::string text(s);
    if (text.empty()) return vorn::fail(bad("cannot parse float from empty string"));
    // Read with the "C" locale's decimal point: the dialog writes "87.5" whatever the app's locale is.
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    char* end = nullptr;
    errno = 0;
    double v = strtod_l(text.c_str(), &end, classic);
    // The number has to reach the end of the text: "50%" stops at the percent sign and is refused.
    if (end != text.c_str() + text.size()) return vorn::fail(bad("invalid float literal"));
    return v;
}

// Looks through one wrapping variant.
QVariant unwrap(const QVariant& v) {
    // The exact type is compared as well, so a value that is merely convertible to a D-Bus variant
    // is left as it is. A second wrapping layer is not removed.
    if (v.canConvert<QDBusVariant>() && v.metaType() == QMetaType::fromType<QDBusVariant>())
        return v.value<QDBusVariant>().variant();
    return v;
}

// A text setting: none when absent; a present value that is no text fails.
vorn::Result<std::optional<std::string>> text_of(const QVariantMap& settings, const char* key) {
    // The result has three states that callers must keep apart: a failure, a success holding no
    // text because the key is absent, and a success holding text, which may be empty.
    auto it = settings.find(QString::fromLatin1(key));
    if (it == settings.end()) return std::optional<std::string>();
    QVariant v = unwrap(*it);
    if (v.metaType() != QMetaType::fromType<QString>())
        return vorn::fail(bad(fmt::format("the print setting {} is no text", key)));
    return std::optional<std::string>(v.toString().toStdString());
}

// Takes the exact words only, without trimming or case folding, so " true" and "yes" are errors.
// The absent argument is returned when the key is missing.
vorn::Result<bool> bool_of(const QVariantMap& settings, const char* key, bool absent) {
    auto t = text_of(settings, key);
    if (!t) return vorn::fail(t.error());
    if (!*t) return absent;
    if (**t == "true") return true;
    if (**t == "false") return false;
    return vorn::fail(bad(fmt::format("the print setting {} is {}", key, **t)));
}

// Reads a count of at least 1, or gives absent when the key is missing. Blanks and a plus sign are
// tolerated, so " +2 " gives 2, and errors quote the text as it was received.
vorn::Result<std::uint32_t> count_of(const QVariantMap& settings, const char* key, std::uint32_t absent) {
    auto t = text_of(settings, key);
    if (!t) return vorn::fail(t.error());
    if (!*t) return absent;
    auto n = parse_u32(trim(**t));
    if (!n)
        return vorn::fail(std::move(n.error()).context(fmt::format("the print setting {} is {}", key, **t)));
    if (*n == 0) return vorn::fail(bad(fmt::format("the print setting {} is zero", key)));
    return *n;
}

// Splits at commas and skips blank items, keeping order, overlaps and duplicates. For example
// "0-2, 5,, 7--1" gives {0,2}, {5,5} and {7,4294967295}. The numbers are not compared with the
// document's length here; impose in sheets.cpp cuts them to it.
vorn::Result<std::vector<std::pair<std::uint32_t, std::uint32_t>>> parse_ranges(const std::string& text) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    std::string_view rest = text;
    while (true) {
        auto comma = rest.find(',');
        std::string_view piece = trim(rest.substr(0, comma));
        if (!piece.empty()) {
            // A single number serves as both ends, so "5" becomes {5,5}.
            std::string_view first_text = piece, last_text = piece;
            bool to_end = false;
            // Only the first hyphen separates the ends, so "7--1" splits into "7" and "-1", and
            // the latter means up to the last page. In "-3" the first number is empty, which is an
            // error.
            if (auto hyphen = piece.find('-'); hyphen != std::string_view::npos) {
                first_text = trim(piece.substr(0, hyphen));
                last_text = trim(piece.substr(hyphen + 1));
                to_end = last_text == "-1";
            }
            auto first = parse_u32(first_text);
            if (!first)
                return vorn::fail(
                    std::move(first.error()).context(fmt::format("the page range {} is unreadable", text)));
            std::uint32_t last = std::numeric_limits<std::uint32_t>::max();
            if (!to_end) {
                auto l = parse_u32(last_text);
                if (!l)
                    return vorn::fail(
                        std::move(l.error()).context(fmt::format("the page range {} is unreadable", text)));
                last = *l;
            }
            if (last < *first) return vorn::fail(bad(fmt::format("the page range {} runs backwards", text)));
            ranges.emplace_back(*first, last);
        }
        if (comma == std::string_view::npos) break;
        // After a trailing comma the rest is empty; the next round finds no item and no comma, and
        // the loop ends.
        rest.remove_prefix(comma + 1);
    }
    if (ranges.empty()) return vorn::fail(bad("the page ranges are empty"));
    return ranges;
}

// Reads a length in millimetres and returns it in points. The value must be stored as a double: an
// integer or numeric text is refused, not converted. 210.0 gives about 595.28.
vorn::Result<double> mm_of(const QVariantMap& page_setup, const char* key) {
    auto it = page_setup.find(QString::fromLatin1(key));
    if (it == page_setup.end()) return vorn::fail(bad(fmt::format("the page setup gives no {}", key)));
    QVariant v = unwrap(*it);
    if (v.metaType() != QMetaType::fromType<double>())
        return vorn::fail(bad(fmt::format("the page setup's {} is no number", key)));
    return v.toDouble() * kPointsPerMm;
}

}  // namespace

OrderedDict page_setup_for(double width, double height) {
    // Sorting the sides lets one table entry match both ways of holding the paper; Orientation
    // alone records which side was the width.
    double long_side = std::max(width, height), short_side = std::min(width, height);
    const double two_mm = 2 * kPointsPerMm;
    const PaperSize* match = nullptr;
    for (const auto& paper : kPapers) {
        double w = paper.width_mm * kPointsPerMm, h = paper.height_mm * kPointsPerMm;
        // For A4, 595.28 × 841.89 points, the short side may run from 589.61 to 595.78. So 590 ×
        // 840 still counts as A4, while 596 × 842 becomes custom_210x297mm.
        if (long_side >= h - two_mm && long_side <= h + 0.5 && short_side >= w - two_mm &&
            short_side <= w + 0.5) {
            match = &paper;
            break;
        }
    }
    double short_mm = short_side / kPointsPerMm, long_mm = long_side / kPointsPerMm;
    QString name, display;
    if (match) {
        name = QString::fromUtf8(match->name.data(), match->name.size());
        display = QString::fromUtf8(match->display_name.data(), match->display_name.size());
    } else {
        name = QString::fromStdString(fmt::format("custom_{:.0f}x{:.0f}mm", short_mm, long_mm));
        display = QString::fromStdString(fmt::format("{:.0f} \u00d7 {:.0f} mm", short_mm, long_mm));
    }
    // Width and Height carry the size that was passed in, not the table's, even when a standard
    // name was found. They are the short and the long side, and square paper counts as portrait.
    return {
        {"Name", name},
        {"DisplayName", display},
        {"Width", short_mm},
        {"Height", long_mm},
        {"MarginTop", 0.0},
        {"MarginBottom", 0.0},
        {"MarginLeft", 0.0},
        {"MarginRight", 0.0},
        {"Orientation", QString::fromLatin1(width > height ? "landscape" : "portrait")},
    };
}

vorn::Result<PrintDialogSettings> read_print_dialog_settings(const QVariantMap& settings,
                                                             const QVariantMap& page_setup) {
    PrintDialogSettings out;

    auto print_pages = text_of(settings, "print-pages");
    if (!print_pages) return vorn::fail(print_pages.error());
    std::string pages_choice = print_pages->value_or("all");
    // page-ranges is looked at only for this choice; with "all" a leftover range text has no
    // effect.
    if (pages_choice == "ranges") {
        auto ranges_text = text_of(settings, "page-ranges");
        if (!ranges_text) return vorn::fail(ranges_text.error());
        if (!*ranges_text) return vorn::fail(bad("the print dialog gave no page ranges"));
        auto ranges = parse_ranges(**ranges_text);
        if (!ranges) return vorn::fail(ranges.error());
        out.pages = std::move(*ranges);
    } else if (pages_choice != "all") {
        return vorn::fail(
            bad(fmt::format("the print dialog chose the {} pages; Vorn offers none", pages_choice)));
    }

    auto page_set = text_of(settings, "page-set");
    if (!page_set) return vorn::fail(page_set.error());
    std::string set = page_set->value_or("all");
    // The word is checked before the target is considered, so an unknown page set fails for a
    // printer too.
    PageSet chosen;
    if (set == "all")
        chosen = PageSet::All;
    else if (set == "even")
        chosen = PageSet::Even;
    else if (set == "odd")
        chosen = PageSet::Odd;
    else
        return vorn::fail(bad(fmt::format("the print dialog chose the page set {}", set)));
    // Printers apply the page set themselves; only a file or lpr target leaves it to us.
    if (settings.contains("output-uri") || settings.contains("lpr-commandline")) out.page_set = chosen;

    auto scale = text_of(settings, "scale");
    if (!scale) return vorn::fail(scale.error());
    if (*scale) {
        auto number = parse_f64(trim(**scale));
        if (!number)
            return vorn::fail(
                std::move(number.error()).context(fmt::format("the print setting scale is {}", **scale)));
        out.scale = *number / 100;
    }
    // Written as a negated comparison so that NaN, for which every ordering test is false, is
    // caught along with zero and negative scales. Infinity needs the second test.
    if (!(out.scale > 0) || !std::isfinite(out.scale))
        return vorn::fail(bad(fmt::format("the print dialog chose a scale of {}%", out.scale * 100)));

    auto layout = text_of(settings, "number-up-layout");
    if (!layout) return vorn::fail(layout.error());
    std::string l = layout->value_or("lrtb");
    auto horizontal = [](std::string_view p) { return p == "lr" || p == "rl"; };
    auto vertical = [](std::string_view p) { return p == "tb" || p == "bt"; };
    // The first two letters say how a row or column is filled, the last two how the next one
    // follows. "btrl" fills columns upwards and moves leftwards, giving horizontal_first false,
    // right_to_left true and bottom_to_top true. One half must be horizontal and the other
    // vertical, so "lrlr" is refused.
    std::string_view a = std::string_view(l).substr(0, 2),
                     b = l.size() == 4 ? std::string_view(l).substr(2) : "";
    if (l.size() != 4 || !((horizontal(a) && vertical(b)) || (vertical(a) && horizontal(b))))
        return vorn::fail(bad(fmt::format("the n-up layout {} is unknown", l)));
    out.horizontal_first = horizontal(a);
    out.right_to_left = a == "rl" || b == "rl";
    out.bottom_to_top = a == "bt" || b == "bt";

    auto width = mm_of(page_setup, "Width");
    if (!width) return vorn::fail(width.error());
    auto height = mm_of(page_setup, "Height");
    if (!height) return vorn::fail(height.error());

    auto orientation_it = page_setup.find("Orientation");
    if (orientation_it == page_setup.end()) return vorn::fail(bad("the page setup gives no orientation"));
    QVariant orientation_value = unwrap(*orientation_it);
    if (orientation_value.metaType() != QMetaType::fromType<QString>())
        return vorn::fail(bad("the page setup's orientation is no text"));
    std::string orientation = orientation_value.toString().toStdString();
    if (orientation == "portrait" || orientation == "reverse-portrait") {
        out.sheet_width = *width;
        out.sheet_height = *height;
    } else if (orientation == "landscape" || orientation == "reverse-landscape") {
        // Width and Height describe the paper held upright, so landscape swaps them: 210 × 297 mm
        // becomes a sheet of about 842 × 595 points.
        out.sheet_width = *height;
        out.sheet_height = *width;
    } else {
        return vorn::fail(bad(fmt::format("the page setup's orientation is {}", orientation)));
    }
    // Both reverse orientations keep the size of their plain form and differ in this flag alone.
    out.turn = orientation.starts_with("reverse-");

    auto reverse = bool_of(settings, "reverse", false);
    if (!reverse) return vorn::fail(reverse.error());
    out.reverse = *reverse;
    auto copies = count_of(settings, "n-copies", 1);
    if (!copies) return vorn::fail(copies.error());
    out.n_copies = *copies;
    auto collate = bool_of(settings, "collate", true);
    if (!collate) return vorn::fail(collate.error());
    out.collate = *collate;
    auto up = count_of(settings, "number-up", 1);
    if (!up) return vorn::fail(up.error());
    out.number_up = *up;
    return out;
}

}  // namespace vorn_platform::print::linux
