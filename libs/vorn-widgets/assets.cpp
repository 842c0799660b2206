/*
 * Serves the files compiled into the program by path, alone or layered in front of an
 * application's own source, and registers the embedded fonts with Qt. Lookups are a binary search
 * over a generated table and return views of program data, so nothing is copied or freed.
 */
#include "vorn-widgets/assets.hpp"

#include <QByteArray>
#include <QFontDatabase>

#include <algorithm>

#include "vorn-platform/logging/logging.hpp"

namespace vorn_widgets {

// The generated table (asset_table.cpp, written at configure time from assets/).
namespace generated {
// Must be sorted by path in byte order, or the binary search in Assets::entry misses files that
// are present.
extern const AssetEntry entries[];
extern const std::string_view paths[];
extern const std::size_t count;
}  // namespace generated

namespace {

class Layered final : public vorn_qt::AssetSource {
  public:
    explicit Layered(std::shared_ptr<const vorn_qt::AssetSource> app) : app_(std::move(app)) {}
    vorn::Result<std::optional<std::span<const std::byte>>> load(std::string_view path) const override {
        auto own = kit_.load(path);
        // A path the kit lacks falls through to the application; on a clash the kit's file wins.
        if (own && *own) return own;
        return app_->load(path);
    }
    std::vector<std::string> list(std::string_view prefix) const override {
        auto out = kit_.list(prefix);
        // Application paths that the kit also has are left out, so a shadowed file is not listed
        // twice. The kit's paths come first and the two lists are not merged into one order.
        for (auto& p : app_->list(prefix))
            if (!Assets::entry(p)) out.push_back(std::move(p));
        return out;
    }

  private:
    Assets kit_;
    std::shared_ptr<const vorn_qt::AssetSource> app_;
};

}  // namespace

const AssetEntry* Assets::entry(std::string_view path) {
    std::string key(path);
    std::replace(key.begin(), key.end(), '\\', '/');
    const AssetEntry* begin = generated::entries;
    const AssetEntry* end = begin + generated::count;
    auto it = std::lower_bound(begin, end, key,
                               [](const AssetEntry& e, const std::string& k) { return e.path < k; });
    // lower_bound gives the first path not less than the key, which may be a different file, so
    // equality is checked.
    return it != end && it->path == key ? it : nullptr;
}

std::span<const std::string_view> Assets::paths() { return {generated::paths, generated::count}; }

vorn::Result<std::optional<std::span<const std::byte>>> Assets::load(std::string_view path) const {
    const AssetEntry* e = entry(path);
    // A missing file is a success with an empty optional, which is what lets Layered go on to the
    // next source.
    if (!e) return std::optional<std::span<const std::byte>>{};
    return std::optional<std::span<const std::byte>>{e->bytes};
}

// The prefix is compared as plain text, with no backslash conversion as in entry; an empty prefix
// lists everything.
std::vector<std::string> Assets::list(std::string_view prefix) const {
    std::vector<std::string> out;
    for (std::string_view p : paths())
        if (p.starts_with(prefix)) out.emplace_back(p);
    return out;
}

std::shared_ptr<const vorn_qt::AssetSource> Assets::before(std::shared_ptr<const vorn_qt::AssetSource> app) {
    return std::make_shared<Layered>(std::move(app));
}

vorn::Status register_embedded_fonts() {
    std::vector<const AssetEntry*> fonts;
    for (std::string_view p : Assets::paths()) {
        if (!p.ends_with(".ttf")) continue;
        const AssetEntry* e = Assets::entry(p);
        if (!e)
            return vorn::fail(vorn::ErrorKind::NotFound,
                              "font " + std::string(p) + " vanished from the bundle");
        fonts.push_back(e);
    }
    vorn_platform::logging::info("vorn_widgets::assets", "assets: registering {} fonts", fonts.size());
    for (const AssetEntry* e : fonts) {
        // fromRawData does not copy, which works here because the bytes last as long as the
        // program.
        auto data = QByteArray::fromRawData(reinterpret_cast<const char*>(e->bytes.data()),
                                            static_cast<qsizetype>(e->bytes.size()));
        // Qt returns -1 for data it cannot use. Fonts registered before the failure stay
        // registered.
        if (QFontDatabase::addApplicationFontFromData(data) < 0)
            return vorn::fail(vorn::ErrorKind::InvalidData,
                              "the font database refused " + std::string(e->path));
    }
    return {};
}

// Only checks that each kit path loads; the bytes are not compared.
std::vector<std::string> check_asset_source(const vorn_qt::AssetSource& source) {
    std::vector<std::string> problems;
    for (std::string_view p : Assets::paths()) {
        auto loaded = source.load(p);
        if (!loaded)
            problems.push_back(std::string(p) + ": " + loaded.error().message);
        else if (!*loaded)
            problems.push_back(std::string(p) + ": not found");
    }
    return problems;
}

}  // namespace vorn_widgets
