/*
 * Chooses a highlighting record for a fence name or a file path and builds the widget for a code
 * block. Both lookups lower the case of their key and search one extension table, but a key
 * missing there ends in the generic language for a fence and in c_like for a path. A null result
 * means no highlighting and must be told apart from both defaults. render_code_block tries a
 * diagram first, then the context's callback, and only then colours the text itself in a box.
 */
#include "vorn-widgets/documents/render/code.hpp"

#include <array>

#include "vorn-widgets/documents/diagram.hpp"
#include "vorn-widgets/documents/render/boxes.hpp"
#include "vorn-widgets/documents/render/text.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::documents::render {

namespace {

using Words = std::span<const std::string_view>;

// The array sizes are written by hand: a word too many does not compile, a word too few leaves an
// empty one at the end. The first word also counts, since code_test.cpp names a record by its
// comment marker and first keyword, here "// as".
constexpr std::array<std::string_view, 34> rs_keywords = {
    "as",    "async",  "await", "break",  "const", "continue", "crate",  "dyn",    "else",
    "enum",  "extern", "fn",    "for",    "if",    "impl",     "in",     "let",    "loop",
    "match", "mod",    "move",  "mut",    "pub",   "ref",      "return", "static", "struct",
    "super", "trait",  "type",  "unsafe", "use",   "where",    "while"};
constexpr std::array<std::string_view, 8> rs_literals = {"true", "false", "self", "Self",
                                                         "None", "Some",  "Ok",   "Err"};
constexpr std::array<std::string_view, 38> js_keywords = {
    "as",       "async",   "await",    "break",  "case",   "catch",  "class",      "const",
    "continue", "default", "delete",   "do",     "else",   "export", "extends",    "finally",
    "for",      "from",    "function", "if",     "import", "in",     "instanceof", "interface",
    "let",      "new",     "of",       "return", "static", "switch", "throw",      "try",
    "type",     "typeof",  "var",      "void",   "while",  "yield"};
constexpr std::array<std::string_view, 6> js_literals = {"true", "false", "null", "undefined", "this", "NaN"};
constexpr std::array<std::string_view, 32> py_keywords = {
    "and",    "as",   "assert", "async",  "await",  "break",   "class",    "continue",
    "def",    "del",  "elif",   "else",   "except", "finally", "for",      "from",
    "global", "if",   "import", "in",     "is",     "lambda",  "nonlocal", "not",
    "or",     "pass", "raise",  "return", "try",    "while",   "with",     "yield"};
constexpr std::array<std::string_view, 4> py_literals = {"True", "False", "None", "self"};
constexpr std::array<std::string_view, 29> rb_keywords = {
    "alias",  "and",    "begin",  "break", "case",   "class",  "def",  "do",    "else", "elsif",
    "end",    "ensure", "for",    "if",    "in",     "module", "next", "not",   "or",   "redo",
    "rescue", "retry",  "return", "then",  "unless", "until",  "when", "while", "yield"};
constexpr std::array<std::string_view, 4> rb_literals = {"true", "false", "nil", "self"};
constexpr std::array<std::string_view, 17> sh_keywords = {
    "case",     "do", "done", "elif",  "else",   "esac", "export", "fi",   "for",
    "function", "if", "in",   "local", "return", "then", "until",  "while"};
constexpr std::array<std::string_view, 2> true_false = {"true", "false"};
constexpr std::array<std::string_view, 5> yaml_literals = {"true", "false", "null", "yes", "no"};
constexpr std::array<std::string_view, 6> ini_literals = {"true", "false", "yes", "no", "on", "off"};
constexpr std::array<std::string_view, 45> sql_keywords = {
    "SELECT", "FROM",   "WHERE", "JOIN",   "LEFT",   "RIGHT",    "INNER",  "OUTER",   "ON",
    "AND",    "OR",     "NOT",   "AS",     "GROUP",  "BY",       "ORDER",  "HAVING",  "LIMIT",
    "OFFSET", "INSERT", "INTO",  "VALUES", "UPDATE", "SET",      "DELETE", "CREATE",  "TABLE",
    "INDEX",  "DROP",   "ALTER", "DESC",   "ASC",    "DISTINCT", "UNION",  "WITH",    "CASE",
    "WHEN",   "THEN",   "ELSE",  "END",    "IS",     "IN",       "LIKE",   "BETWEEN", "EXISTS"};
constexpr std::array<std::string_view, 3> sql_literals = {"NULL", "TRUE", "FALSE"};
constexpr std::array<std::string_view, 19> lua_keywords = {
    "and", "break", "do",  "else", "elseif", "end",    "for",  "function", "goto", "if",
    "in",  "local", "not", "or",   "repeat", "return", "then", "until",    "while"};
constexpr std::array<std::string_view, 3> lua_literals = {"true", "false", "nil"};
constexpr std::array<std::string_view, 17> hs_keywords = {
    "case",     "class", "data",   "deriving", "do", "else", "if",   "import", "in",
    "instance", "let",   "module", "newtype",  "of", "then", "type", "where"};
constexpr std::array<std::string_view, 2> hs_literals = {"True", "False"};
constexpr std::array<std::string_view, 7> lisp_keywords = {"defun", "defn", "define", "lambda",
                                                           "let",   "if",   "cond"};
constexpr std::array<std::string_view, 2> lisp_literals = {"nil", "t"};
constexpr std::array<std::string_view, 11> erl_keywords = {"after", "begin", "case",    "catch", "end", "fun",
                                                           "if",    "of",    "receive", "try",   "when"};
// Words of several brace languages in one list, such as defer, extends, fun and namespace, because
// c_like serves whatever dotted file name has an extension without a row.
constexpr std::array<std::string_view, 41> c_keywords = {
    "break",      "case",   "catch",     "class",  "const",     "continue", "default", "defer",   "do",
    "else",       "enum",   "extends",   "final",  "for",       "func",     "fun",     "go",      "if",
    "implements", "import", "interface", "let",    "namespace", "new",      "package", "private", "protected",
    "public",     "return", "static",    "struct", "switch",    "throw",    "try",     "typedef", "union",
    "using",      "val",    "var",       "void",   "while"};
constexpr std::array<std::string_view, 7> c_literals = {"true",    "false", "null", "nil",
                                                        "nullptr", "this",  "self"};

// The last field is set for sh and yaml. The yaml tests show its effect: the # in "a#b" starts no
// comment, the one in "a #b" does.
const CodeLanguage rs{"//", rs_keywords, rs_literals, false};
const CodeLanguage js{"//", js_keywords, js_literals, false};
const CodeLanguage py{"#", py_keywords, py_literals, false};
const CodeLanguage rb{"#", rb_keywords, rb_literals, false};
const CodeLanguage sh{"#", sh_keywords, true_false, true};
// Shared by many formats that have the # marker in common, so it lists no keywords and only true
// and false as literals.
const CodeLanguage hash{"#", {}, true_false, false};
const CodeLanguage yaml{"#", {}, yaml_literals, true};
const CodeLanguage ini{";", {}, ini_literals, false};
const CodeLanguage sql{"--", sql_keywords, sql_literals, false};
const CodeLanguage lua{"--", lua_keywords, lua_literals, false};
const CodeLanguage hs{"--", hs_keywords, hs_literals, false};
const CodeLanguage lisp{";", lisp_keywords, lisp_literals, false};
const CodeLanguage erl{"%", erl_keywords, true_false, false};
const CodeLanguage tex{"%", {}, {}, false};
// Reached through language_for_path only: fence_language gives the generic language even for "c".
const CodeLanguage c_like{"//", c_keywords, c_literals, false};

struct Alias {
    std::string_view name, becomes;
};
// Each target must itself be an extension in extension_table, or the name would end in the generic
// language: "clojure" becomes "clj", whose row gives the lisp record. No target is an alias as
// well, so the order of the entries does not matter.
constexpr std::array<Alias, 15> aliases = {{{"rust", "rs"},
                                            {"ruby", "rb"},
                                            {"shell", "sh"},
                                            {"console", "sh"},
                                            {"python", "py"},
                                            {"javascript", "js"},
                                            {"typescript", "js"},
                                            {"haskell", "hs"},
                                            {"clojure", "clj"},
                                            {"erlang", "erl"},
                                            {"latex", "tex"},
                                            {"elisp", "lisp"},
                                            {"scheme", "lisp"},
                                            {"plain", "txt"},
                                            {"plaintext", "txt"}}};

// One row of the lookup. Keys are lowered before they are compared, so the names must be written
// in lower case; a null language marks formats that get no highlighting.
struct Extensions {
    std::initializer_list<std::string_view> names;
    const CodeLanguage* language;
};

// Built once, on the first call. The braces initialise the rows in place, which keeps the words
// behind each initializer_list alive as long as the static table; copying a list does not copy its
// words.
const std::array<Extensions, 15>& extension_table() {
    static const std::array<Extensions, 15> table = {{
        {{"md", "markdown", "mdown", "mkd", "txt", "text", "rst", "adoc", "asciidoc", "org", "csv", "tsv",
          "log"},
         nullptr},
        {{"rs"}, &rs},
        {{"js", "mjs", "cjs", "jsx", "ts", "tsx", "mts"}, &js},
        {{"py", "pyi", "pyw"}, &py},
        {{"rb", "rake", "gemspec"}, &rb},
        {{"sh", "bash", "zsh", "fish", "ksh"}, &sh},
        {{"pl", "r", "cmake", "mk", "nix", "ex", "exs", "jl", "nim", "cr", "tcl", "ps1", "toml", "conf",
          "cfg", "gitignore", "env", "properties"},
         &hash},
        {{"yaml", "yml"}, &yaml},
        {{"ini"}, &ini},
        {{"sql"}, &sql},
        {{"lua"}, &lua},
        {{"hs", "lhs", "elm"}, &hs},
        {{"clj", "cljs", "lisp", "el", "scm"}, &lisp},
        {{"erl", "hrl"}, &erl},
        {{"tex", "sty", "bib"}, &tex},
    }};
    return table;
}

// Changes A to Z only, whatever the locale, so the bytes of UTF-8 letters beyond ASCII pass
// through.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

// Only what follows the last dot of the last path segment counts: "a/B.PY" gives "py" and
// ".gitignore" gives "gitignore", which has a row. The directory is cut off first, so the dot in
// "src.d/README" is no extension.
const CodeLanguage* language_for_path(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return nullptr;
    const std::string extension = ascii_lower(name.substr(dot + 1));
    for (const Extensions& row : extension_table())
        for (std::string_view e : row.names)
            if (e == extension) return row.language;
    // "name." also ends here, as no row holds an extension without characters.
    return &c_like;
}

// The whole name is the key, with no splitting at dots or slashes: "docs/build.py" matches no row
// and gets the generic language, while "RUST" becomes "rust" and then "rs".
const CodeLanguage* fence_language(std::string_view name) {
    std::string lower = ascii_lower(name);
    for (const Alias& alias : aliases)
        if (alias.name == lower) lower = std::string(alias.becomes);
    for (const Extensions& row : extension_table())
        for (std::string_view e : row.names)
            if (e == lower) return row.language;
    return &forms::code::generic_language();
}

// The box is returned without a parent, so the caller has to place it or delete it. The two
// earlier returns take an id from the context and the box takes none, so the branch chosen affects
// the numbers of later ids.
QWidget* render_code_block(RenderContext& context, const tree::Code& code) {
    // The match is exact: "Mermaid" goes on to the callback, or is shown as code in the generic
    // language.
    if (code.lang && *code.lang == "mermaid")
        return new diagram::Diagram(child_id(context, "diagram"), code.value);
    if (context.render_code) return context.render_code(child_id(context, "code"), code.lang, code.value);

    const theme::Theme& theme = theme::Theme::global();
    // A missing language and an unknown one both give the generic record; a prose name gives null,
    // which leaves the runs empty and the text in the box's colour.
    const CodeLanguage* language = code.lang ? fence_language(*code.lang) : &forms::code::generic_language();
    std::vector<typography::Highlight> runs;
    if (language) runs = forms::code::highlight_code(code.value, *language);

    auto* box = new Box(true, rem(0.25));
    box->setObjectName("code-box");
    box->set_padding(rem(0.75), rem(0.75), rem(0.75), rem(0.75));
    box->set_radius(rem(0.375) * theme.radius_scale);
    box->set_background(theme.palette.sunken);
    QFont mono(QString::fromStdString(theme.code_font));
    mono.setStyleHint(QFont::Monospace);
    // Qt takes whole pixels here, so the scaled size is rounded: 12 at a text scale of 1.2 is
    // 14.4, set as 14. The 12.0 matters, because 12 / 16 in integers would be 0.
    mono.setPixelSize(static_cast<int>(std::lround(rem(12.0 / 16) * theme.text_scale)));
    // Set before the label is made, which copies the box's font to keep its family and style hint
    // and changes only the size.
    box->setFont(mono);
    set_text_colour(box, theme.palette.syntax.variable);
    if (code.lang) {
        auto* label = new InlineText;
        label->setObjectName("code-language");
        QFont small = box->font();
        small.setPixelSize(static_cast<int>(std::lround(rem(11.0 / 16) * theme.text_scale)));
        label->setFont(small);
        set_text_colour(label, theme.palette.fg_subtle);
        label->set_content(*code.lang, {}, {}, {});
        box->add(label);
    }
    auto* text = new InlineText;
    text->setObjectName("code-text");
    // The runs were computed on code.value, so exactly that text has to be shown with them.
    text->set_content(code.value, std::move(runs), {}, {});
    box->add(text);
    return box;
}

}  // namespace vorn_widgets::documents::render
