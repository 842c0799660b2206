/*
 * Turns the bodies of two JSON documents into Latest and Manifest and reports where in the text a
 * wrong value ended. parse_tree feeds the bytes through nlohmann's event parser into TreeBuilder,
 * which keeps duplicate members and the offset of each value's end; a plain json object would lose
 * both. Reader then picks the wanted fields out of that tree, checks their kinds and turns offsets
 * into lines and columns. The first error ends the reading, so the caller gets a full record or
 * none.
 */
#include "vorn-platform/update/records.hpp"

#include <fmt/format.h>

#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

namespace vorn_platform::update {

namespace {

// 128 containers may be open at once; the 129th is refused. The bound also limits the recursion
// when a Node tree is destroyed.
constexpr std::size_t kMaxDepth = 128;

struct Member;

// A JSON value that keeps every member of an object, duplicates included, and where its text ended.
// Members are their own type: a std::pair over the incomplete Node is not portable (clang refuses it).
struct Node {
    enum Kind { Null, Bool, Integer, Float, String, Array, Object } kind = Null;
    std::string text;  // strings; numbers and booleans as written
    std::vector<Node> items;
    std::vector<Member> members;
    std::size_t end = 0;  // offset just after the value
};

struct Member {
    std::string key;
    Node value;
};

// Counts the bytes the parser has taken, so that events know where they are.
struct CountingIterator {
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;
    const char* at;
    // A pointer, so that copies of the iterator made by the parser add to the same count, which
    // TreeBuilder reads during its events.
    std::size_t* taken;
    reference operator*() const { return *at; }
    CountingIterator& operator++() {
        ++at;
        ++*taken;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator old = *this;
        ++*this;
        return old;
    }
    bool operator==(const CountingIterator& o) const { return at == o.at; }
    bool operator!=(const CountingIterator& o) const { return at != o.at; }
};

struct TreeBuilder : nlohmann::json_sax<nlohmann::json> {
    const std::size_t* taken;
    // The containers not yet closed, outermost first. The pointers stay valid because a parent's
    // vector grows only after its open child has closed, so only closed nodes are moved.
    std::vector<Node*> open;
    // Holds at most one name: place takes it as soon as the value begins, even for a container
    // that is filled later.
    std::vector<std::string> keys;
    Node root;
    bool have_root = false;
    std::string error;

    explicit TreeBuilder(const std::size_t* t) : taken(t) {}

    // Moves the value into the innermost open container, or makes it the root, and returns its
    // final place so that start can have it filled there.
    Node* place(Node value) {
        if (open.empty()) {
            root = std::move(value);
            have_root = true;
            return &root;
        }
        Node* parent = open.back();
        if (parent->kind == Node::Array) {
            parent->items.push_back(std::move(value));
            return &parent->items.back();
        }
        parent->members.push_back(Member{std::move(keys.back()), std::move(value)});
        keys.pop_back();
        return &parent->members.back().value;
    }
    bool scalar(Node::Kind kind, std::string text) {
        Node n;
        n.kind = kind;
        n.text = std::move(text);
        n.end = *taken;
        place(std::move(n));
        return true;
    }
    bool null() override { return scalar(Node::Null, "null"); }
    bool boolean(bool v) override { return scalar(Node::Bool, v ? "true" : "false"); }
    bool number_integer(number_integer_t v) override { return scalar(Node::Integer, std::to_string(v)); }
    bool number_unsigned(number_unsigned_t v) override { return scalar(Node::Integer, std::to_string(v)); }
    // The source text is kept instead of the number, so a message shows 1.50 as it was written.
    bool number_float(number_float_t, const string_t& s) override { return scalar(Node::Float, s); }
    bool string(string_t& s) override { return scalar(Node::String, s); }
    bool binary(binary_t&) override { return false; }
    bool start(Node::Kind kind) {
        if (open.size() >= kMaxDepth) {
            error = "recursion limit exceeded";
            return false;
        }
        Node n;
        n.kind = kind;
        open.push_back(place(std::move(n)));
        return true;
    }
    bool start_object(std::size_t) override { return start(Node::Object); }
    bool start_array(std::size_t) override { return start(Node::Array); }
    bool key(string_t& k) override {
        keys.push_back(k);
        return true;
    }
    bool finish() {
        open.back()->end = *taken;
        open.pop_back();
        return true;
    }
    bool end_object() override { return finish(); }
    bool end_array() override { return finish(); }
    // The library's text already holds its own position, so parse_tree adds none to it.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        error = ex.what();
        return false;
    }
};

struct Reader {
    std::string_view text;

    std::string at(std::size_t offset) const {
        std::size_t line = 1, column = 0;
        for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 0;
            } else {
                ++column;
            }
        }
        return fmt::format(" at line {} column {}", line, column);
    }
    // The position given is the end of the value, not its start.
    vorn::Error error(const std::string& what, const Node& where) const {
        return vorn::Error::invalid_data(what + at(where.end));
    }
    static std::string unexpected(const Node& n) {
        switch (n.kind) {
            case Node::Null:
                return "null";
            case Node::Bool:
                return fmt::format("boolean `{}`", n.text);
            case Node::Integer:
                return fmt::format("integer `{}`", n.text);
            case Node::Float:
                return fmt::format("floating point `{}`", n.text);
            case Node::String:
                return fmt::format("string \"{}\"", n.text);
            case Node::Array:
                return "sequence";
            case Node::Object:
                return "map";
        }
        return "value";
    }
    vorn::Error wrong_type(const Node& n, const char* expected) const {
        return error(fmt::format("invalid type: {}, expected {}", unexpected(n), expected), n);
    }

    vorn::Result<std::string> string(const Node& n) const {
        if (n.kind != Node::String) return vorn::fail(wrong_type(n, "a string"));
        return n.text;
    }

    // The values of a record's fields in table order, from its object or array form.
    vorn::Result<std::vector<const Node*>> fields(const Node& n, const char* record,
                                                  std::initializer_list<const char*> names) const {
        // A null slot means the field has not been seen. The pointers lead into n, so the tree
        // must outlive the result.
        std::vector<const Node*> values(names.size(), nullptr);
        if (n.kind == Node::Array) {
            // In the array form position alone decides: for the latest release the tag comes first
            // and the list of assets second, and the length must match exactly.
            if (n.items.size() < names.size())
                return vorn::fail(error(fmt::format("invalid length {}, expected struct {} with {} elements",
                                                    n.items.size(), record, names.size()),
                                        n));
            if (n.items.size() > names.size())
                return vorn::fail(error(
                    fmt::format("invalid length {}, expected fewer elements in array", n.items.size()), n));
            for (std::size_t i = 0; i < names.size(); ++i) values[i] = &n.items[i];
            return values;
        }
        if (n.kind != Node::Object)
            return vorn::fail(wrong_type(n, fmt::format("struct {}", record).c_str()));
        for (const auto& [key, value] : n.members) {
            std::size_t i = 0;
            for (const char* name : names) {
                if (key == name) {
                    // Only the named fields are checked for duplicates; members with other names
                    // match nothing and are ignored, repeated or not.
                    if (values[i]) return vorn::fail(error(fmt::format("duplicate field `{}`", name), value));
                    values[i] = &value;
                }
                ++i;
            }
        }
        std::size_t i = 0;
        for (const char* name : names) {
            if (!values[i]) return vorn::fail(error(fmt::format("missing field `{}`", name), n));
            ++i;
        }
        return values;
    }

    // The indexes follow the order of the names passed to fields; changing one means changing the
    // other.
    vorn::Result<ReleaseAsset> release_asset(const Node& n) const {
        auto f = fields(n, "Asset", {"name", "browser_download_url"});
        if (!f) return vorn::fail(f.error());
        auto name = string(*(*f)[0]);
        if (!name) return vorn::fail(name.error());
        auto url = string(*(*f)[1]);
        if (!url) return vorn::fail(url.error());
        return ReleaseAsset{*name, *url};
    }

    // The hash is only required to be a string here; its length and digits are not looked at.
    vorn::Result<ManifestAsset> manifest_asset(const Node& n) const {
        auto f = fields(n, "Asset", {"url", "sha256"});
        if (!f) return vorn::fail(f.error());
        auto url = string(*(*f)[0]);
        if (!url) return vorn::fail(url.error());
        auto sha = string(*(*f)[1]);
        if (!sha) return vorn::fail(sha.error());
        return ManifestAsset{*url, *sha};
    }
};

vorn::Result<Node> parse_tree(std::span<const std::uint8_t> body) {
    std::size_t taken = 0;
    const char* begin = reinterpret_cast<const char*>(body.data());
    TreeBuilder builder(&taken);
    CountingIterator first{begin, &taken}, last{begin + body.size(), &taken};
    // The last argument makes the parser strict: text after the first value is an error.
    bool ok = nlohmann::json::sax_parse(first, last, &builder, nlohmann::json::input_format_t::json, true);
    if (!ok || !builder.have_root) {
        std::string text(begin, body.size());
        // Tells the depth error from the library's own by its first word, so the wording in
        // TreeBuilder::start must keep it. That error has no position yet, and the bytes taken so
        // far supply it.
        if (builder.error.starts_with("recursion")) {
            Node where;
            where.end = taken;
            return vorn::fail(Reader{text}.error(builder.error, where));
        }
        return vorn::fail(
            vorn::Error::invalid_data(builder.error.empty() ? "the document is empty" : builder.error));
    }
    // Moved because returning a member would otherwise copy the whole tree.
    return std::move(builder.root);
}

}  // namespace

// One malformed asset rejects the whole document, even when the others are well formed. An empty
// list is accepted.
vorn::Result<Latest> read_latest(std::span<const std::uint8_t> body) {
    auto tree = parse_tree(body);
    if (!tree) return vorn::fail(tree.error());
    Reader r{std::string_view(reinterpret_cast<const char*>(body.data()), body.size())};
    auto f = r.fields(*tree, "Latest", {"tag_name", "assets"});
    if (!f) return vorn::fail(f.error());
    Latest out;
    auto tag = r.string(*(*f)[0]);
    if (!tag) return vorn::fail(tag.error());
    out.tag_name = *tag;
    const Node& assets = *(*f)[1];
    if (assets.kind != Node::Array) return vorn::fail(r.wrong_type(assets, "a sequence"));
    for (const auto& item : assets.items) {
        auto asset = r.release_asset(item);
        if (!asset) return vorn::fail(asset.error());
        out.assets.push_back(std::move(*asset));
    }
    return out;
}

vorn::Result<Manifest> read_manifest(std::span<const std::uint8_t> body) {
    auto tree = parse_tree(body);
    if (!tree) return vorn::fail(tree.error());
    Reader r{std::string_view(reinterpret_cast<const char*>(body.data()), body.size())};
    auto f = r.fields(*tree, "Manifest", {"version", "assets"});
    if (!f) return vorn::fail(f.error());
    Manifest out;
    auto version_text = r.string(*(*f)[0]);
    if (!version_text) return vorn::fail(version_text.error());
    auto version = semver::Version::parse(*version_text);
    // The version parser sees only the string, so its message gets the position in the document
    // here.
    if (!version) return vorn::fail(r.error(version.error().message, *(*f)[0]));
    out.version = std::move(*version);
    const Node& assets = *(*f)[1];
    if (assets.kind != Node::Object) return vorn::fail(r.wrong_type(assets, "a map"));
    for (const auto& [key, value] : assets.members) {
        auto asset = r.manifest_asset(value);
        if (!asset) return vorn::fail(asset.error());
        // A repeated key is no error here: the later asset replaces the earlier one, though both
        // had to be well formed.
        out.assets[key] = std::move(*asset);
    }
    return out;
}

}  // namespace vorn_platform::update
