/*
 * Rewrites SVG text by scanning characters, without a CSS or XML parser. resolve_colours gathers
 * the custom properties of the whole text into one map, whatever element or rule they stand in,
 * then replaces each outermost expression in one pass from left to right. evaluate, color_mix and
 * mix_part call one another for nested expressions and hand down a depth that bounds the
 * recursion; an empty optional passes back up when a part cannot be resolved. The string views
 * point into the caller's text or the map, so both must outlive the evaluation.
 */
#include "vorn-widgets/documents/diagram/css.hpp"

#include <QColor>
#include <QString>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace vorn_widgets::documents::diagram {

namespace {

using Properties = std::map<std::string, std::string, std::less<>>;
// Custom properties refer to each other; a cycle or a runaway chain gives up instead of recursing forever.
constexpr int max_depth = 32;

std::string_view trim(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

bool name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Every "--name: value" declaration in the text (style attributes and style sheets alike); the first wins.
Properties properties_of(std::string_view svg) {
    Properties out;
    // The search resumes just after the dashes, so uses inside values, such as "var(--bg)", are
    // visited too; they drop out below because no colon follows the name.
    for (std::size_t at = svg.find("--"); at != std::string_view::npos; at = svg.find("--", at + 2)) {
        // Dashes in the middle of a longer name, as in "a--b", do not begin a property.
        if (at > 0 && name_char(svg[at - 1])) continue;
        std::size_t end = at + 2;
        while (end < svg.size() && name_char(svg[end])) ++end;
        std::size_t colon = end;
        while (colon < svg.size() && (svg[colon] == ' ' || svg[colon] == '\t')) ++colon;
        if (colon >= svg.size() || svg[colon] != ':') continue;
        // The value runs to the declaration's end, past the commas and brackets of nested functions.
        std::size_t stop = colon + 1;
        int depth = 0;
        for (; stop < svg.size(); ++stop) {
            const char c = svg[stop];
            if (c == '(') ++depth;
            // A bracket that was not opened within the value belongs to the surrounding text and
            // ends it.
            if (c == ')' && --depth < 0) break;
            // Outside brackets, ";" and "}" end a declaration in a sheet, the double quote ends a
            // style attribute, and "<" ends the sheet itself.
            if (depth == 0 && (c == ';' || c == '}' || c == '"' || c == '<')) break;
        }
        out.emplace(std::string(svg.substr(at, end - at)),
                    std::string(trim(svg.substr(colon + 1, stop - colon - 1))));
    }
    return out;
}

// The index of the ")" closing the "(" at `open`, or npos.
std::size_t closing(std::string_view s, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < s.size(); ++i) {
        if (s[i] == '(') ++depth;
        if (s[i] == ')' && --depth == 0) return i;
    }
    return std::string_view::npos;
}

// The arguments of a function, split at its own commas.
std::vector<std::string_view> arguments(std::string_view inner) {
    std::vector<std::string_view> out;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] == '(') ++depth;
        if (inner[i] == ')') --depth;
        // Commas inside brackets stay with their argument: "in srgb, var(--a, red) 50%, blue"
        // gives three parts, not four.
        if (inner[i] == ',' && depth == 0) {
            out.push_back(trim(inner.substr(start, i - start)));
            start = i + 1;
        }
    }
    // The last part has no comma after it; empty input therefore gives one empty argument, not
    // none.
    out.push_back(trim(inner.substr(start)));
    return out;
}

// Declared ahead because mix_part needs it, while evaluate itself reaches mix_part through
// color_mix.
std::optional<QColor> evaluate(std::string_view expr, const Properties& props, int depth);

// "colour [p%]" of color-mix: the colour and its percentage, when given.
std::optional<std::pair<QColor, std::optional<double>>> mix_part(std::string_view part,
                                                                 const Properties& props, int depth) {
    std::optional<double> percent;
    if (!part.empty() && part.back() == '%') {
        // The last blank is the divider, since the colour may contain blanks of its own. For
        // "#ff0000 25%" it is at index 7, leaving "25" as the number and "#ff0000" as the colour.
        const std::size_t space = part.find_last_of(" \t");
        if (space == std::string_view::npos) return std::nullopt;
        bool ok = false;
        const double p = QString::fromUtf8(part.substr(space + 1, part.size() - space - 2)).toDouble(&ok);
        if (!ok || p < 0 || p > 100) return std::nullopt;
        percent = p;
        part = trim(part.substr(0, space));
    }
    std::optional<QColor> c = evaluate(part, props, depth);
    if (!c) return std::nullopt;
    return std::pair{*c, percent};
}

std::optional<QColor> color_mix(std::string_view inner, const Properties& props, int depth) {
    const std::vector<std::string_view> args = arguments(inner);
    // Mixing below is done on plain sRGB channels, so another colour space is reported as
    // unresolved rather than mixed wrongly.
    if (args.size() != 3 || args[0] != "in srgb") return std::nullopt;
    auto a = mix_part(args[1], props, depth);
    auto b = mix_part(args[2], props, depth);
    if (!a || !b) return std::nullopt;
    // A missing percentage is what the other leaves of 100; both missing is half and half.
    double pa = a->second.value_or(b->second ? 100 - *b->second : 50);
    // For "#ff0000, #0000ff 25%" the first weight is 100 - 25 = 75 and the second stays 25; with
    // neither given, 50 leaves 50.
    double pb = b->second.value_or(100 - pa);
    const double sum = pa + pb;
    // Two weights of 0% have no ratio, and dividing by their sum would give NaN.
    if (!(sum > 0)) return std::nullopt;
    pa /= sum;
    pb /= sum;
    const QColor x = a->first, y = b->first;
    // Mixed with premultiplied alpha, as CSS does, so a transparent side does not tint the other.
    const double alpha = x.alphaF() * pa + y.alphaF() * pb;
    // Red at 50% with "transparent" has alpha 0.5, and its red channel is (1 × 1 × 0.5 + 0) / 0.5
    // = 1, so it stays pure red at half opacity. The clamp absorbs rounding that lands just
    // outside the range.
    const auto channel = [&](double cx, double cy) {
        if (!(alpha > 0)) return 0.0;
        return std::clamp((cx * x.alphaF() * pa + cy * y.alphaF() * pb) / alpha, 0.0, 1.0);
    };
    return QColor::fromRgbF(static_cast<float>(channel(x.redF(), y.redF())),
                            static_cast<float>(channel(x.greenF(), y.greenF())),
                            static_cast<float>(channel(x.blueF(), y.blueF())), static_cast<float>(alpha));
}

std::optional<QColor> evaluate(std::string_view expr, const Properties& props, int depth) {
    // Each property or fallback followed adds one to the depth, so a property that names itself
    // stops here once the limit is passed.
    if (depth > max_depth) return std::nullopt;
    expr = trim(expr);
    const auto function = [&](std::string_view name) -> std::optional<std::string_view> {
        if (!expr.starts_with(name) || expr.size() <= name.size() || expr[name.size()] != '(')
            return std::nullopt;
        // The opening bracket must close at the very last character, so "var(--a) var(--b)" is not
        // taken for a single call.
        if (closing(expr, name.size()) != expr.size() - 1) return std::nullopt;
        return expr.substr(name.size() + 1, expr.size() - name.size() - 2);
    };
    if (auto inner = function("var")) {
        // Only the first comma separates name and fallback; later ones belong to the fallback,
        // which may itself be a var() or color-mix().
        const std::size_t comma = inner->find(',');
        const std::string_view name = trim(inner->substr(0, comma));
        if (auto it = props.find(name); it != props.end()) {
            // A property that exists but does not resolve to a colour falls through to the
            // fallback, just like a missing one.
            if (auto c = evaluate(it->second, props, depth + 1)) return c;
        }
        if (comma == std::string_view::npos) return std::nullopt;
        return evaluate(inner->substr(comma + 1), props, depth + 1);
    }
    if (auto inner = function("color-mix")) return color_mix(*inner, props, depth + 1);
    const QColor c(QString::fromUtf8(expr));
    if (!c.isValid()) return std::nullopt;
    return c;
}

std::string colour_text(const QColor& c) {
    // The test uses the 8-bit alpha, so a mix that is opaque but for rounding still gets the short
    // hex form.
    if (c.alpha() == 255) return c.name(QColor::HexRgb).toStdString();
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alphaF(), 0, 'g', 4)
        .toStdString();
}

}  // namespace

std::optional<std::string> resolve_colour(std::string_view expression, std::string_view svg) {
    // The properties are collected again on each call; resolve_colours collects them once for the
    // whole text.
    const std::optional<QColor> c = evaluate(expression, properties_of(svg), 0);
    if (!c) return std::nullopt;
    return colour_text(*c);
}

std::string resolve_colours(std::string_view svg) {
    const Properties props = properties_of(svg);
    std::string out;
    out.reserve(svg.size());
    std::size_t at = 0;
    while (at < svg.size()) {
        const std::size_t v = svg.find("var(", at);
        const std::size_t m = svg.find("color-mix(", at);
        // npos is the largest value, so the minimum picks whichever was found, and is npos only
        // when neither was. The earlier start is also the outer expression when one contains the
        // other.
        const std::size_t start = std::min(v, m);
        if (start == std::string_view::npos) break;
        const std::size_t open = svg.find('(', start);
        const std::size_t close = closing(svg, open);
        // An unclosed bracket ends the rewriting, and the rest of the text is copied unchanged
        // below.
        if (close == std::string_view::npos) break;
        out.append(svg.substr(at, start - at));
        const std::string_view expr = svg.substr(start, close + 1 - start);
        if (const std::optional<QColor> c = evaluate(expr, props, 0))
            out += colour_text(*c);
        else
            out.append(expr);
        // Continues after the whole expression, so anything nested in an unresolved one is left as
        // written too.
        at = close + 1;
    }
    out.append(svg.substr(std::min(at, svg.size())));
    return out;
}

std::string strip_imports(std::string_view svg) {
    std::string out;
    out.reserve(svg.size());
    std::size_t at = 0;
    for (std::size_t i = svg.find("@import", at); i != std::string_view::npos; i = svg.find("@import", at)) {
        // The address may hold a ";" of its own ("&amp;"), so the rule ends at the first ";" after it.
        std::size_t after = i + 7;
        while (after < svg.size() && svg[after] == ' ') ++after;
        if (svg.substr(after).starts_with("url(")) {
            // The offset 3 is the bracket in "url(". A missing close gives npos, which is carried
            // into the search for the rule's end.
            after = closing(svg, after + 3);
        } else if (after < svg.size() && (svg[after] == '\'' || svg[after] == '"')) {
            after = svg.find(svg[after], after + 1);
        }
        const std::size_t end = after == std::string_view::npos ? after : svg.find(';', after);
        // A rule with no end stays in the output, together with everything after it.
        if (end == std::string_view::npos) break;
        out.append(svg.substr(at, i - at));
        at = end + 1;
    }
    out.append(svg.substr(at));
    return out;
}

}  // namespace vorn_widgets::documents::diagram
