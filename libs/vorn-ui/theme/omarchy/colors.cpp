/*
 * Parsing and palette building are two separate stages joined by OmarchyColors, and the first
 * error ends either of them. parse_omarchy_colors splits the text into a map of names to values,
 * then looks colours up by lists of alternative names and fills some gaps from related colours.
 * omarchy_palette mixes backgrounds from the theme's own background and foreground, moves text
 * colours through colour_math until they reach a contrast minimum, and finally checks the finished
 * palette, because that search may end on a colour that still falls short. Neither stage keeps
 * state between calls.
 */
#include "vorn-ui/theme/omarchy/colors.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-widgets/theme/color.hpp"

namespace vorn_ui::theme::omarchy::colors {

namespace {

constexpr std::string_view kTarget = "vorn_ui::theme::omarchy::colors";
using vorn_widgets::theme::contrast;
using vorn_widgets::theme::mix;
using vorn_widgets::theme::over;
using Names = std::initializer_list<std::string_view>;

const Hsla kWhite{0, 0, 1, 1};
const Hsla kBlack{0, 0, 0, 1};

bool ascii_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n\f\v");
    // With no visible character the result is empty; past this point the backward search is sure
    // to find one, so the length below cannot wrap.
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // A negative result marks a character that is no hex digit; parse_hex tests for it before
    // combining two digits.
    return -1;
}

std::optional<Hsla> parse_hex(std::string_view v) {
    // Exactly seven characters are accepted, so the short form "#abc" and a form with alpha digits
    // are both refused.
    if (v.size() != 7 || v[0] != '#') return std::nullopt;
    float channel[3];
    for (int i = 0; i < 3; ++i) {
        // Channel i uses characters 1 + 2i and 2 + 2i. For "#1a1b26", i = 0 reads '1' and 'a',
        // giving 1 * 16 + 10 = 26, stored as 26 / 255.
        const int hi = hex_value(v[1 + 2 * i]), lo = hex_value(v[2 + 2 * i]);
        if (hi < 0 || lo < 0) return std::nullopt;
        channel[i] = float(hi * 16 + lo) / 255.0f;
    }
    return vorn_widgets::theme::hsla_of({channel[0], channel[1], channel[2], 1});
}

vorn::Result<std::optional<Hsla>> read(const std::map<std::string, std::string>& values, Names names) {
    // The span points into the list's own array, which lives until the caller's full expression
    // ends, so read_colour must not keep it.
    return read_colour(values, std::span<const std::string_view>(names.begin(), names.size()));
}

// The value of the first of `names` that is not empty.
std::optional<std::string> first_value(const std::map<std::string, std::string>& values, Names names) {
    for (std::string_view name : names)
        if (auto it = values.find(std::string(name)); it != values.end() && !it->second.empty())
            return it->second;
    return std::nullopt;
}

}  // namespace

vorn::Result<std::optional<Hsla>> read_colour(const std::map<std::string, std::string>& values,
                                              std::span<const std::string_view> names) {
    for (std::string_view name : names) {
        auto it = values.find(std::string(name));
        // An empty value counts as absent, so the next name gets its turn.
        if (it == values.end() || it->second.empty()) continue;
        if (auto colour = parse_hex(it->second)) return colour;
        // The first name with a value decides. A malformed value fails here instead of falling
        // through to a later name that might be well formed.
        return vorn::fail(vorn::Error::invalid_data(fmt::format("'{}' is not #rrggbb", it->second))
                              .context(fmt::format("key '{}'", name)));
    }
    return std::nullopt;
}

vorn::Result<OmarchyColors> parse_omarchy_colors(std::string_view text, bool light_mode) {
    std::map<std::string, std::string> values;
    std::size_t start = 0;
    // The bound includes text.size(), so empty text and text ending in a newline yield one last
    // empty line, which is skipped below for having no name.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Advancing before the checks lets each `continue` below move on. After the last line
        // start becomes text.size() + 1, which ends the loop even when that line is skipped.
        start = end + 1;
        // A carriage return counts as part of the line ending only when a newline follows it.
        if (!line.empty() && line.back() == '\r' && end < text.size()) line.remove_suffix(1);

        const auto eq = line.find('=');
        // Without "=", eq is npos and the whole line becomes the name with an empty value, which
        // the lookups later treat as absent.
        const std::string_view raw_name = line.substr(0, eq);
        const std::string_view raw_value =
            eq == std::string_view::npos ? std::string_view{} : line.substr(eq + 1);
        // Spaces and quotes are dropped wherever they stand in the name, so `'blue' ` becomes
        // blue. Other characters stay and are judged below.
        std::string name;
        for (char c : raw_name)
            if (c != ' ' && c != '"' && c != '\'') name += c;
        // Blank lines and comments leave silently. "# note" has become "#note" by now, so testing
        // the first character is enough, even for an indented comment.
        if (name.empty() || name[0] == '#') continue;
        if (!std::all_of(name.begin(), name.end(),
                         [](char c) { return ascii_alnum(c) || c == '-' || c == '_'; })) {
            vorn_platform::logging::warn(
                kTarget, "theme: omarchy colors skip '{}', its name has unsupported characters", name);
            continue;
        }
        std::string_view value;
        // A value runs from the first quote of either kind to the next quote of either kind, and
        // whatever follows, such as a comment, is ignored. With no second quote, substr receives
        // npos and takes the rest of the line.
        if (const auto quote = raw_value.find_first_of("\"'"); quote != std::string_view::npos) {
            const std::string_view rest = raw_value.substr(quote + 1);
            value = rest.substr(0, rest.find_first_of("\"'"));
        } else {
            value = trim(raw_value);
        }
        // "#" and space are allowed, so an unquoted `#7aa2f7 # the blue` passes this test whole.
        // It is refused later by parse_hex, and only if a lookup reaches that key.
        static constexpr std::string_view kAllowed = "#(),._+/% -";
        if (!std::all_of(value.begin(), value.end(), [](char c) {
                return ascii_alnum(c) || kAllowed.find(c) != std::string_view::npos;
            })) {
            vorn_platform::logging::warn(
                kTarget, "theme: omarchy colors skip '{}', its value has unsupported characters", name);
            continue;
        }
        // Assignment replaces an earlier line of the same name, even when the new value is empty.
        values[name] = std::string(value);
        if (end == text.size()) break;
    }

    OmarchyColors c;
    // For colours the theme must have. `group` is the name reported when every alternative is
    // absent; a malformed value keeps its own error, which names the key.
    auto need = [&](Names names, std::string_view group) -> vorn::Result<Hsla> {
        auto colour = read(values, names);
        if (!colour) return vorn::fail(colour.error());
        if (!*colour) return vorn::fail(vorn::Error::invalid_data(fmt::format("'{}' is missing", group)));
        return **colour;
    };
    // A base colour and its bright variant, which is the base lightened when the theme gives none.
    auto pair = [&](Names base, Names bright, std::optional<Hsla>& b,
                    std::optional<Hsla>& br) -> vorn::Status {
        auto colour = read(values, base);
        if (!colour) return vorn::fail(colour.error());
        b = *colour;
        auto bright_colour = read(values, bright);
        if (!bright_colour) return vorn::fail(bright_colour.error());
        br = *bright_colour;
        // A bright colour given without its base is kept as it is. When both are absent both stay
        // empty, and omarchy_palette supplies the substitute.
        if (!br && b) br = mix(*b, kWhite, 0.2f);
        return {};
    };

    // Background is looked up before foreground, so a text lacking both reports the background.
    auto background = need({"background", "bg", "color0"}, "background");
    if (!background) return vorn::fail(background.error());
    c.background = *background;
    auto foreground = need({"foreground", "fg", "color7"}, "foreground");
    if (!foreground) return vorn::fail(foreground.error());
    c.foreground = *foreground;
    if (auto s = pair({"red", "color1"}, {"bright_red", "color9"}, c.red, c.bright_red); !s)
        return vorn::fail(s.error());
    if (auto s = pair({"green", "color2"}, {"bright_green", "color10"}, c.green, c.bright_green); !s)
        return vorn::fail(s.error());
    if (auto s = pair({"yellow", "color3"}, {"bright_yellow", "color11"}, c.yellow, c.bright_yellow); !s)
        return vorn::fail(s.error());
    if (auto s = pair({"blue", "color4"}, {"bright_blue", "color12"}, c.blue, c.bright_blue); !s)
        return vorn::fail(s.error());
    if (auto s = pair({"magenta", "color5", "purple"}, {"bright_magenta", "color13", "bright_purple"},
                      c.magenta, c.bright_magenta);
        !s)
        return vorn::fail(s.error());
    if (auto s = pair({"cyan", "color6"}, {"bright_cyan", "color14"}, c.cyan, c.bright_cyan); !s)
        return vorn::fail(s.error());

    // An explicit mode outranks both the light_mode marker and the background. An empty "mode"
    // falls through to "theme_type", and the comparison is case-sensitive.
    if (auto mode = first_value(values, {"mode", "theme_type"})) {
        if (*mode != "dark" && *mode != "light")
            return vorn::fail(
                vorn::Error::invalid_data(fmt::format("mode is '{}', not dark or light", *mode)));
        c.dark = *mode == "dark";
    } else if (light_mode) {
        // The marker can only make a theme light; when it is absent the background decides.
        c.dark = false;
    } else {
        const auto rgb = vorn_widgets::theme::rgba_of(c.background);
        // Each channel is rounded back to 0..255 first, so small float errors from the colour
        // conversion cannot tip the sum.
        const long sum =
            std::lround(rgb.r * 255.0f) + std::lround(rgb.g * 255.0f) + std::lround(rgb.b * 255.0f);
        // The sum ranges from 0 to 765, so dark means its lower half: #7f7f80 gives 127 + 127 +
        // 128 = 382 and is dark, while #7f8080 gives 383 and is light.
        c.dark = sum < 383;
    }

    // For colours a theme may omit: absence leaves `out` empty, but a malformed value still fails
    // the whole parse.
    auto optional = [&](Names names, std::optional<Hsla>& out) -> vorn::Status {
        auto colour = read(values, names);
        if (!colour) return vorn::fail(colour.error());
        out = *colour;
        return {};
    };
    // These two go through locals because their fields in OmarchyColors are not optional and must
    // end up with a value.
    std::optional<Hsla> bright_foreground, selection;
    if (auto s = optional({"bright_foreground", "bright_fg", "color15"}, bright_foreground); !s)
        return vorn::fail(s.error());
    c.bright_foreground = bright_foreground.value_or(c.foreground);
    if (auto s = optional({"accent"}, c.accent); !s) return vorn::fail(s.error());
    if (auto s = optional({"selection", "selection_background", "color8"}, selection); !s)
        return vorn::fail(s.error());
    c.selection = selection.value_or(c.background);
    if (auto s = optional({"orange"}, c.orange); !s) return vorn::fail(s.error());
    // Yellow may be absent too. Orange then stays empty and omarchy_palette falls back to its own
    // yellow.
    if (!c.orange) c.orange = c.yellow;
    return c;
}

Hsla colour_math(Hsla start, std::span<const Hsla> backgrounds, Hsla via, Hsla toward, float minimum) {
    // A candidate must pass on every background at once. With no backgrounds this is true for any
    // colour, so `start` comes back unchanged.
    auto readable = [&](Hsla candidate) {
        return std::all_of(backgrounds.begin(), backgrounds.end(),
                           [&](Hsla b) { return contrast(candidate, b) >= minimum; });
    };
    // k = 0 tests `start` itself, so a colour that is already readable is never altered.
    for (int k = 0; k <= 20; ++k)
        if (Hsla c = mix(start, via, float(k) / 20.0f); readable(c)) return c;
    // Begins at 1 because k = 0 would be `via`, which the loop above has just tried as its last
    // candidate.
    for (int k = 1; k <= 20; ++k)
        if (Hsla c = mix(via, toward, float(k) / 20.0f); readable(c)) return c;
    // This result may still miss the minimum; callers that need the contrast have to measure it,
    // as omarchy_palette does.
    return toward;
}

std::array<Hsla, 8> chart_hues(const std::array<Hsla, 8>& inputs, Hsla fg, Hsla extreme, Hsla bg) {
    std::array<Hsla, 8> hues;
    for (std::size_t i = 0; i < inputs.size(); ++i)
        hues[i] = colour_math(inputs[i], {&bg, 1}, fg, extreme, 3.0f);
    return hues;
}

vorn::Result<OmarchyPalette> omarchy_palette(const OmarchyColors& colors) {
    // The kit palette of the same mode has two uses: it lends colours the theme lacks, and fields
    // not assigned below, such as the shadow, keep its values.
    const Palette base = colors.dark ? Palette::dark() : Palette::light();
    Palette p = base;
    std::vector<std::string> lacking;
    const Hsla bg = colors.background, fg = colors.foreground;
    // The order matters, since the entries are assigned by index to bg, surface, overlay, sunken,
    // hover and active. They are mixed from the theme's raw foreground because the readable one,
    // F, is itself searched against them.
    const std::array<Hsla, 6> surfaces = {bg,
                                          mix(bg, fg, 0.04f),
                                          mix(bg, fg, 0.06f),
                                          mix(bg, fg, 0.08f),
                                          mix(bg, fg, 0.08f),
                                          mix(bg, fg, 0.14f)};
    auto lowest = [&](Hsla c) {
        // 21 is the highest contrast ratio there is, black on white, so the first surface can only
        // lower it or match it.
        float low = 21;
        for (Hsla s : surfaces) low = std::min(low, contrast(c, s));
        return low;
    };
    // Picks white or black by its worst surface, not its average, because text must read on all
    // six. A tie goes to black.
    const Hsla extreme = lowest(kWhite) > lowest(kBlack) ? kWhite : kBlack;
    auto readable = [&](Hsla x, Hsla via, std::span<const Hsla> against, float minimum) {
        return colour_math(x, against, via, extreme, minimum);
    };
    // The first leg already heads for the extreme, so F is the theme's foreground moved only as
    // far as needed. Later searches go via F, which keeps them close to the theme before they
    // drift to pure white or black.
    const Hsla F = readable(fg, extreme, surfaces, 4.5f);

    // Hands back the theme's colour or the kit's, and records the name only in the second case.
    auto or_base = [&](const std::optional<Hsla>& c, Hsla fallback, const char* name) {
        if (c) return *c;
        lacking.emplace_back(name);
        return fallback;
    };
    // The order of these calls is the order of names in `lacking`.
    const Hsla R = or_base(colors.red, base.danger, "red");
    const Hsla G = or_base(colors.green, base.success, "green");
    const Hsla Y = or_base(colors.yellow, base.warning, "yellow");
    const Hsla B = or_base(colors.blue, base.info, "blue");
    const Hsla M = or_base(colors.magenta, base.chart[4], "magenta");
    const Hsla C = or_base(colors.cyan, base.chart[1], "cyan");
    // A missing orange is not reported, since yellow stands in for it.
    const Hsla O = colors.orange.value_or(Y);
    // The theme's own blue comes before the kit accent. It tests colors.blue and not B, so a kit
    // blue is never taken for the accent, and "accent" is reported only when the theme has
    // neither.
    const Hsla A = colors.accent ? *colors.accent
                   : colors.blue ? *colors.blue
                                 : or_base(std::nullopt, base.accent, "accent");

    p.bg = bg;
    p.surface = surfaces[1];
    p.overlay = surfaces[2];
    p.sunken = surfaces[3];
    p.hover = surfaces[4];
    p.active = surfaces[5];
    p.border = mix(bg, fg, 0.16f);
    p.border_strong = mix(bg, fg, 0.32f);
    p.fg = F;
    // The foreground is faded a quarter towards the background, then pulled back towards F until
    // it reads at 4.5 on each surface. fg_subtle starts more faded and follows the same path.
    p.fg_muted = readable(mix(F, bg, 0.25f), F, surfaces, 4.5f);
    p.fg_subtle = readable(mix(F, bg, 0.45f), F, surfaces, 4.5f);
    // Disabled text is neither searched nor checked for contrast, unlike the three foregrounds
    // above.
    p.fg_disabled = mix(F, bg, 0.65f);
    p.accent = A;
    const Hsla on_accent = contrast(kWhite, A) > contrast(kBlack, A) ? kWhite : kBlack;
    p.on_accent = on_accent;
    // Hover first shifts the accent towards the foreground. If the label would then drop below
    // 4.5, the accent moves away from the label's colour instead, and if that fails too it stays
    // as it was.
    if (Hsla h = mix(A, F, 0.12f); contrast(h, on_accent) >= 4.5f)
        p.accent_hover = h;
    else if (Hsla h2 = mix(A, on_accent == kWhite ? kBlack : kWhite, 0.12f); contrast(h2, on_accent) >= 4.5f)
        p.accent_hover = h2;
    else
        p.accent_hover = A;
    // Focus needs only 3 on these two backgrounds, the same pair and minimum that the check near
    // the end applies.
    const std::array<Hsla, 2> bg_surface = {bg, p.surface};
    p.focus = readable(A, F, bg_surface, 3.0f);
    p.link = readable(A, F, surfaces, 4.5f);
    p.selection = colors.selection;
    // The tints use the unadjusted hues and must be set before the status colours below, which are
    // searched against them.
    p.success_subtle = mix(bg, G, 0.16f);
    p.warning_subtle = mix(bg, Y, 0.16f);
    p.danger_subtle = mix(bg, R, 0.16f);
    p.info_subtle = mix(bg, B, 0.16f);
    auto status = [&](Hsla x, Hsla subtle) {
        // A status colour has to read both on the plain background and on its own tint.
        const std::array<Hsla, 2> against = {bg, subtle};
        return readable(x, F, against, 4.5f);
    };
    p.success = status(G, p.success_subtle);
    p.warning = status(Y, p.warning_subtle);
    p.danger = status(R, p.danger_subtle);
    p.info = status(B, p.info_subtle);
    p.tooltip_bg = F;
    p.tooltip_fg = bg;

    // Inputs can coincide: without an orange in the theme, O equals Y, so hues 2 and 6 come out
    // the same.
    p.chart = chart_hues({B, C, Y, R, M, G, O, colors.bright_cyan.value_or(C)}, F, extreme, bg);
    // Slots 0 to 7 are the normal colours and 8 to 15 the bright ones. The hues go in unadjusted
    // and no check covers them; slot 8 takes fg_subtle, not the theme's color8. A missing bright
    // colour repeats its normal one.
    p.ansi = {bg,
              R,
              G,
              Y,
              B,
              M,
              C,
              F,
              p.fg_subtle,
              colors.bright_red.value_or(R),
              colors.bright_green.value_or(G),
              colors.bright_yellow.value_or(Y),
              colors.bright_blue.value_or(B),
              colors.bright_magenta.value_or(M),
              colors.bright_cyan.value_or(C),
              colors.bright_foreground};
    auto code = [&](Hsla x) { return readable(x, F, surfaces, 4.5f); };
    // Designated initialisers must follow the order in which the fields are declared. Comment and
    // punctuation reuse foregrounds already searched on the same surfaces.
    p.syntax = {.keyword = code(M),
                .string = code(G),
                .number = code(O),
                .comment = p.fg_subtle,
                .function = code(B),
                .type_name = code(Y),
                .constant = code(O),
                .property = code(C),
                .tag = code(R),
                .attribute = code(Y),
                .operator_ = code(C),
                .punctuation = p.fg_muted,
                .variable = F};

    // Every text colour against the backgrounds it is drawn on; the first that is not readable refuses the
    // theme.
    auto check = [](std::string_view text, Hsla t, std::string_view on, Hsla b, float minimum,
                    std::string_view written) -> vorn::Status {
        const float ratio = contrast(over(t, b), b);
        if (ratio >= minimum) return {};
        // The comparison uses the unrounded ratio but the message shows two decimals, so 4.497
        // fails and is printed as 4.50.
        return vorn::fail(vorn::Error::invalid_data(
            fmt::format("{} on {} reads {:.2f}:1, needs {}:1", text, on, ratio, written)));
    };
    auto tokens = [&](std::initializer_list<std::string_view> texts,
                      std::initializer_list<std::string_view> backs, float minimum,
                      std::string_view written) -> vorn::Status {
        // Names are resolved through p.color, so the same strings select the colours and word the
        // error. All backgrounds of one text are tried before the next text.
        for (std::string_view t : texts)
            for (std::string_view b : backs)
                if (auto s = check(t, p.color(t), b, p.color(b), minimum, written); !s) return s;
        return {};
    };
    const std::initializer_list<std::string_view> all_surfaces = {"bg",      "surface", "sunken",
                                                                  "overlay", "hover",   "active"};
    // All eight groups are evaluated while the list is built; the loop then returns the first
    // failure in the listed order.
    for (auto s : {tokens({"fg", "fg_muted", "fg_subtle"}, all_surfaces, 4.5f, "4.5"),
                   tokens({"link"}, {"bg", "surface", "sunken"}, 4.5f, "4.5"),
                   tokens({"on_accent"}, {"accent", "accent_hover"}, 4.5f, "4.5"),
                   tokens({"tooltip_fg"}, {"tooltip_bg"}, 4.5f, "4.5"),
                   tokens({"success"}, {"bg", "success_subtle"}, 4.5f, "4.5"),
                   tokens({"warning"}, {"bg", "warning_subtle"}, 4.5f, "4.5"),
                   tokens({"danger"}, {"bg", "danger_subtle"}, 4.5f, "4.5"),
                   tokens({"info"}, {"bg", "info_subtle"}, 4.5f, "4.5")})
        if (!s) return vorn::fail(s.error());
    // Syntax colours were searched on six surfaces but are checked on these three only.
    for (std::string_view name : vorn_widgets::theme::syntax_names)
        for (std::string_view b : {"surface", "sunken", "hover"})
            if (auto s =
                    check("syntax." + std::string(name), p.syntax.color(name), b, p.color(b), 4.5f, "4.5");
                !s)
                return vorn::fail(s.error());
    if (auto s = tokens({"focus"}, {"bg", "surface"}, 3.0f, "3"); !s) return vorn::fail(s.error());
    // A hue whose search ran out is the extreme colour, so its contrast is measured here like the
    // others.
    for (std::size_t i = 0; i < p.chart.size(); ++i)
        if (auto s = check(fmt::format("chart hue {}", i), p.chart[i], "bg", p.bg, 3.0f, "3"); !s)
            return vorn::fail(s.error());
    // Missing colours do not fail the build; their names travel with the finished palette.
    return OmarchyPalette{std::move(p), std::move(lacking)};
}

}  // namespace vorn_ui::theme::omarchy::colors
