// Printable annotations drawn into a page's form from their appearance streams, where their rectangles lie.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "vorn-platform/print/linux/sheets.hpp"

namespace vorn_platform::print::linux::sheets {

namespace {

using vorn::Error;
using vorn::ErrorKind;

// Masks for the integer in /F. A value of 20 is 4 + 16, printed and kept upright; 6 is 4 + 2,
// which the hidden bit keeps off the paper.
constexpr long long kHidden = 2, kPrint = 4, kNoRotate = 16;


Error missing_key(const char* key) { return Error::invalid_data(fmt::format("the dictionary has no {}", key)); }

// A resolved array of direct numbers.
vorn::Result<std::vector<double>> numbers_of(QPDFObjectHandle value) {
    if (!value.isArray()) return vorn::fail(type_error("Array", value));
    std::vector<double> out;
    for (auto& item : value.getArrayAsVector()) {
        if (item.isIndirect() || !item.isNumber()) return vorn::fail(type_error("Integer or Real", item));
        out.push_back(item.getNumericValue());
    }
    return out;
}

// Tests for the key first, so that a missing box is reported as missing and not as a null of the
// wrong type.
vorn::Result<std::vector<double>> four_numbers(QPDFObjectHandle dict, const char* key) {
    if (!dict.hasKey(key)) return vorn::fail(missing_key(key));
    auto n = numbers_of(dict.getKey(key));
    if (!n) return vorn::fail(n.error());
    if (n->size() != 4) return vorn::fail(Error::invalid_data("an annotation's box is not four numbers"));
    return n;
}

// The appearance to draw when the subtype has none: links and pop-ups are skipped, others fail.
vorn::Result<std::optional<QPDFObjGen>> no_appearance(const std::string& subtype) {
    // The empty optional is a success that means nothing to draw; flatten_annotations passes over
    // it.
    if (subtype == "/Link" || subtype == "/Popup") return std::optional<QPDFObjGen>();
    // Names carry their slash, so substr turns /Text into Text for the message.
    return vorn::fail(Error::invalid_data(fmt::format("a printable {} annotation has no appearance", subtype.substr(1))));
}

}  // namespace

// Ends in one of three ways: the object to draw, an empty optional for nothing to draw, or an
// error. Only the object's number is returned; flatten_annotations looks it up again and checks
// that it is a stream.
vorn::Result<std::optional<QPDFObjGen>> annotation_appearance(QPDFObjectHandle annotation) {
    if (!annotation.hasKey("/Subtype")) return vorn::fail(missing_key("/Subtype"));
    QPDFObjectHandle subtype = annotation.getKey("/Subtype");
    if (!subtype.isName()) return vorn::fail(type_error("Name", subtype));
    std::string kind = subtype.getName();
    if (!annotation.hasKey("/AP")) return no_appearance(kind);
    QPDFObjectHandle ap = annotation.getKey("/AP");
    if (!ap.isDictionary()) return vorn::fail(type_error("Dictionary", ap));
    if (!ap.hasKey("/N")) return no_appearance(kind);
    QPDFObjectHandle normal = ap.getKey("/N");
    // A stream under /N is the single look of the annotation. Otherwise /N is a dictionary from
    // state names to looks, and /AS picks one of them.
    if (normal.isIndirect() && normal.isStream()) return std::optional<QPDFObjGen>(normal.getObjGen());
    if (!normal.isDictionary()) return vorn::fail(type_error("Dictionary", normal));
    if (!annotation.hasKey("/AS"))
        return vorn::fail(missing_key("/AS").context("an annotation with states names none"));
    QPDFObjectHandle state = annotation.getKey("/AS");
    if (!state.isName())
        return vorn::fail(type_error("Name", state).context("an annotation with states names none"));
    // A state without an entry has no look and draws nothing: with /Off and /Yes on offer, /Maybe
    // is skipped.
    if (!normal.hasKey(state.getName())) return std::optional<QPDFObjGen>();
    QPDFObjectHandle chosen = normal.getKey(state.getName());
    // The result is an object number, which a direct object does not have.
    if (!chosen.isIndirect()) return vorn::fail(type_error("Reference", chosen));
    return std::optional<QPDFObjGen>(chosen.getObjGen());
}

// Gives one draw per visible annotation, in the order of the array, which is also the painting
// order. The page must have an /Annots array, since a missing one reads as null and fails. One
// malformed printable annotation fails the whole call.
vorn::Result<std::vector<AnnotationDraw>> flatten_annotations(QPDF& pdf, QPDFObjectHandle page,
                                                              std::int64_t rotate) {
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (!annots.isArray()) return vorn::fail(type_error("Array", annots));
    std::vector<AnnotationDraw> draws;
    for (auto& annotation : annots.getArrayAsVector()) {
        if (!annotation.isDictionary()) return vorn::fail(type_error("Dictionary", annotation));
        QPDFObjectHandle flags_value = annotation.getKey("/F");
        // Without a direct integer in /F the print bit cannot be set, so the annotation is left
        // out before its other keys are looked at.
        if (flags_value.isIndirect() || !flags_value.isInteger()) continue;
        long long flags = flags_value.getIntValue();
        if (!(flags & kPrint) || (flags & kHidden)) continue;

        auto chosen = annotation_appearance(annotation);
        if (!chosen) return vorn::fail(chosen.error());
        if (!*chosen) continue;
        QPDFObjectHandle stream = pdf.getObject(**chosen);
        if (!stream.isStream()) return vorn::fail(type_error("Stream", stream));
        QPDFObjectHandle dict = stream.getDict();

        auto bbox = four_numbers(dict, "/BBox");
        if (!bbox) return vorn::fail(bbox.error());
        auto rect = four_numbers(annotation, "/Rect");
        if (!rect) return vorn::fail(rect.error());
        Matrix form;
        if (dict.hasKey("/Matrix")) {
            auto m = numbers_of(dict.getKey("/Matrix"));
            if (!m) return vorn::fail(m.error());
            if (m->size() != 6) return vorn::fail(Error::invalid_data("an appearance matrix is not six numbers"));
            form = {(*m)[0], (*m)[1], (*m)[2], (*m)[3], (*m)[4], (*m)[5]};
        }

        const auto& b = *bbox;
        // All four corners go through the form matrix, because a turn or a skew can move the
        // extremes to other corners. The box 0 0 10 20 under [0 1 -1 0 0 0] spans x from -20 to 0
        // and y from 0 to 10.
        double corners[4][2] = {{b[0], b[1]}, {b[2], b[1]}, {b[0], b[3]}, {b[2], b[3]}};
        double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
        for (auto& p : corners) {
            double x = form.a * p[0] + form.c * p[1] + form.e, y = form.b * p[0] + form.d * p[1] + form.f;
            min_x = std::min(min_x, x);
            max_x = std::max(max_x, x);
            min_y = std::min(min_y, y);
            max_y = std::max(max_y, y);
        }
        // The extents are divisors below, so an appearance without width or height is skipped, not
        // treated as an error.
        if (max_x - min_x <= 0 || max_y - min_y <= 0) continue;

        const auto& r = *rect;
        double sx = std::fabs(r[2] - r[0]) / (max_x - min_x), sy = std::fabs(r[3] - r[1]) / (max_y - min_y);
        double rx = std::min(r[0], r[2]), ry = std::min(r[1], r[3]);
        // Maps the transformed box onto the rectangle. A box of 0..10 both ways on [100 200 120
        // 220] gives the scale 20 / 10 = 2 and the offset 100, 200. The form matrix is not
        // multiplied in, because Do applies it when the form is painted.
        Matrix matrix{sx, 0, 0, sy, rx - sx * min_x, ry - sy * min_y};
        if (flags & kNoRotate) {
            // The pivot is the rectangle's upper left corner on the unturned page; each matrix
            // below leaves this point where it is.
            double x = rx, y = std::max(r[1], r[3]);
            // Turns against the page's own rotation. Only 90, 180 and 270 match, so rotate must
            // already be reduced as page_box does it; -90 would leave the annotation unturned.
            switch (rotate) {
                case 90:
                    matrix = matrix.then({0, 1, -1, 0, x + y, y - x});
                    break;
                case 180:
                    matrix = matrix.then({-1, 0, 0, -1, 2 * x, 2 * y});
                    break;
                case 270:
                    matrix = matrix.then({0, -1, 1, 0, x - y, x + y});
                    break;
                default:
                    break;
            }
        }
        draws.push_back({**chosen, matrix});
    }
    return draws;
}

// Appends to content and enters the streams in xobjects, which must be the resources that content
// is drawn with. The page's own q and Q have to be balanced by then, or its last matrix would
// shift the annotations too.
vorn::Status draw_annotations(QPDF& pdf, std::string& content, QPDFObjectHandle xobjects,
                              const std::vector<AnnotationDraw>& draws) {
    // Kept across the draws: each name entered makes the search move on. With /VornAnnot0 taken by
    // the page, two draws get 1 and 2.
    std::uint32_t counter = 0;
    for (const auto& draw : draws) {
        while (xobjects.hasKey(fmt::format("/VornAnnot{}", counter))) ++counter;
        // The q and Q pair keeps this matrix from acting on the next annotation.
        content += fmt::format("q {} cm /VornAnnot{} Do Q\n", matrix_text(draw.matrix), counter);
        QPDFObjectHandle stream = pdf.getObject(draw.appearance);
        xobjects.replaceKey(fmt::format("/VornAnnot{}", counter), stream);
        if (!stream.isStream()) return vorn::fail(type_error("Stream", stream));
        QPDFObjectHandle dict = stream.getDict();
        // Do paints a stream as a form only if its /Subtype says so. The dictionary belongs to the
        // stream itself, so several draws of one stream share the entry.
        if (!dict.hasKey("/Subtype")) dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    }
    return {};
}

}  // namespace vorn_platform::print::linux::sheets
