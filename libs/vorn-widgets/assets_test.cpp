/*
 * Checks the embedded asset table, the sources built on it and the font registration against the
 * files the kit is expected to ship. Assets::entry and Assets::paths read the table directly,
 * while load and list go through the AssetSource interface that Partial and App also implement. A
 * load has three outcomes: an error, a success with an empty optional for an unknown path, and a
 * success holding the bytes. Partial produces the first two on demand for check_asset_source, and
 * App adds one file behind the kit. The counts are exact, so adding or removing an asset means
 * updating them here.
 */
#include "vorn-widgets/assets.hpp"

#include <QCryptographicHash>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <set>

#include "vorn-qt/testing/gui_test.hpp"

using namespace vorn_widgets;
using vorn_platform::logging::Level;

namespace {

class AssetsTest : public vorn_qt::testing::GuiTest {};

// A source that serves the kit's files but `missing`, and fails to read `broken`.
class Partial final : public vorn_qt::AssetSource {
  public:
    Partial(std::set<std::string> missing, std::string broken)
        : missing_(std::move(missing)), broken_(std::move(broken)) {}
    vorn::Result<std::optional<std::span<const std::byte>>> load(std::string_view path) const override {
        // An error result means the file exists but could not be read. It is tested first, so a
        // path that is both broken and missing reports the denial.
        if (path == broken_) return vorn::fail(vorn::ErrorKind::PermissionDenied, "permission denied");
        // Success with an empty optional is how a source says it does not have the path, which is
        // not an error.
        if (missing_.contains(std::string(path))) return std::optional<std::span<const std::byte>>{};
        return Assets().load(path);
    }
    // Lists nothing on purpose: the check below still has to name its three problems, so it cannot
    // depend on the source's own listing.
    std::vector<std::string> list(std::string_view) const override { return {}; }

  private:
    std::set<std::string> missing_;
    std::string broken_;
};

// Copies the bytes with an explicit length, since an asset is not zero-terminated text.
std::string text_of(const AssetEntry& e) {
    return {reinterpret_cast<const char*>(e.bytes.data()), e.bytes.size()};
}

TEST_F(AssetsTest, TableLookupAndListing) {
    auto paths = Assets::paths();
    ASSERT_EQ(paths.size(), 322u);
    EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));
    // In a sorted list equal paths are neighbours, so finding no equal pair proves that the paths
    // are unique.
    EXPECT_EQ(std::adjacent_find(paths.begin(), paths.end()), paths.end());
    for (std::string_view p : paths) {
        const AssetEntry* e = Assets::entry(p);
        ASSERT_NE(e, nullptr) << p;
        EXPECT_EQ(e->path, p);
        EXPECT_FALSE(e->bytes.empty()) << p;
        // Hashes the embedded bytes afresh and compares them with the 32-byte SHA-256 digest
        // stored in the table, so content and digest cannot drift apart.
        auto digest = QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char*>(e->bytes.data()),
                                                              static_cast<qsizetype>(e->bytes.size())),
                                               QCryptographicHash::Sha256);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(e->digest.data()), 32), digest) << p;
        EXPECT_TRUE(e->modified.has_value());
    }
    // Backslashes are accepted in a lookup, but the entry found carries the path with forward
    // slashes.
    const AssetEntry* heading = Assets::entry("icons\\heading-3.svg");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->path, "icons/heading-3.svg");
    EXPECT_NE(text_of(*heading).find("<svg"), std::string::npos);
    // Beyond the separators nothing is normalised: case counts, a directory is not an entry, and
    // "./" or a doubled slash finds nothing although icons/x.svg exists.
    EXPECT_EQ(Assets::entry("Icons/heading-3.svg"), nullptr);
    EXPECT_EQ(Assets::entry("icons"), nullptr);
    EXPECT_EQ(Assets::entry("./icons/x.svg"), nullptr);
    EXPECT_EQ(Assets::entry("icons//x.svg"), nullptr);

    Assets source;
    // The prefix reaches into subdirectories, and the order is by byte, so "Inter" and
    // "JetBrainsMono" come before the lower-case "ibm-plex-sans".
    EXPECT_EQ(
        source.list("fonts/"),
        (std::vector<std::string>{
            "fonts/Inter-Italic.ttf", "fonts/Inter-LICENSE.txt", "fonts/Inter-Medium.ttf",
            "fonts/Inter-Regular.ttf", "fonts/Inter-SemiBold.ttf", "fonts/JetBrainsMono-LICENSE.txt",
            "fonts/JetBrainsMono-Medium.ttf", "fonts/JetBrainsMono-Regular.ttf",
            "fonts/ibm-plex-sans/IBMPlexSans-LICENSE.txt", "fonts/ibm-plex-sans/IBMPlexSans-Regular.ttf"}));
    EXPECT_EQ(source.list("icons/").size(), 308u);
    EXPECT_EQ(source.list("").size(), 322u);
    // The argument is a plain text prefix and need not end at a slash; a full file name lists just
    // that file.
    EXPECT_TRUE(source.list("icons/LICENSE").size() == 1);
    auto loaded = source.load("maps/countries.geojson");
    ASSERT_TRUE(loaded.has_value() && loaded->has_value());
    EXPECT_EQ((*loaded)->data(),
              Assets::entry("maps/countries.geojson")->bytes.data());  // borrowed, not copied
    EXPECT_FALSE(source.load("icons/nope.svg")->has_value());
}

TEST_F(AssetsTest, WorldMapHas177Countries) {
    const AssetEntry* map = Assets::entry("maps/countries.geojson");
    ASSERT_NE(map, nullptr);
    // A parse failure gives a null document, which the isObject check below catches before the
    // fields are read.
    auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(text_of(*map)));
    ASSERT_TRUE(doc.isObject());
    EXPECT_EQ(doc["type"].toString(), "FeatureCollection");
    auto features = doc["features"].toArray();
    ASSERT_EQ(features.size(), 177);
    std::set<QString> codes;
    for (const auto& value : features) {
        const QJsonObject f = value.toObject();
        auto props = f["properties"].toObject();
        EXPECT_FALSE(props["name"].toString().isEmpty());
        const QString iso = props["iso"].toString();
        // "-99" stands in for a country without a two-letter code. Several features may carry it,
        // so it is kept out of the uniqueness check.
        EXPECT_TRUE(iso.size() == 2 || iso == "-99") << iso.toStdString();
        if (iso != "-99") {
            // insert reports false in second when the code is already in the set, which fails the
            // test for a duplicate country.
            EXPECT_TRUE(codes.insert(iso).second) << iso.toStdString();
        }
        const QString kind = f["geometry"].toObject()["type"].toString();
        EXPECT_TRUE(kind == "Polygon" || kind == "MultiPolygon");
    }
    EXPECT_TRUE(codes.contains("DE") && codes.contains("CN") && codes.contains("XK"));
}

TEST_F(AssetsTest, RegistersTheSevenFonts) {
    ASSERT_TRUE(register_embedded_fonts().has_value());
    // Seven is the ten paths under fonts/ less the three licence texts: four Inter, two JetBrains
    // Mono and one IBM Plex Sans.
    auto records = vorn_qt::testing::logged("assets: registering 7 fonts", "vorn_widgets::assets");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, Level::Info);
    auto families = QFontDatabase::families();
    for (const char* f : {"Inter", "JetBrains Mono", "IBM Plex Sans"}) EXPECT_TRUE(families.contains(f)) << f;
    auto inter = QFontDatabase::styles("Inter");
    // These are the style names the font database reports, not file names: Inter-SemiBold.ttf
    // appears as "Semi Bold".
    for (const char* s : {"Regular", "Medium", "Semi Bold", "Italic"}) EXPECT_TRUE(inter.contains(s)) << s;
    auto mono = QFontDatabase::styles("JetBrains Mono");
    for (const char* s : {"Regular", "Medium"}) EXPECT_TRUE(mono.contains(s)) << s;
}

TEST_F(AssetsTest, SourceCheckNotesEveryProblemInPathOrder) {
    EXPECT_TRUE(check_asset_source(Assets()).empty());
    Partial partial({"icons/x.svg", "fonts/Inter-Medium.ttf"}, "maps/countries.geojson");
    // The unreadable file comes last because its path sorts last. Both kinds of problem share one
    // list, and an early one does not end the check.
    EXPECT_EQ(check_asset_source(partial),
              (std::vector<std::string>{"fonts/Inter-Medium.ttf: not found", "icons/x.svg: not found",
                                        "maps/countries.geojson: permission denied"}));
}

TEST_F(AssetsTest, LayeredSourceServesTheKitThenTheApp) {
    class App final : public vorn_qt::AssetSource {
      public:
        vorn::Result<std::optional<std::span<const std::byte>>> load(std::string_view path) const override {
            if (path == "app/logo.svg")
                return std::optional<std::span<const std::byte>>{std::as_bytes(std::span(logo))};
            // A path the app does not know must be an empty success, so that the layered source
            // can answer "not found" for app/none.svg.
            return std::optional<std::span<const std::byte>>{};
        }
        std::vector<std::string> list(std::string_view prefix) const override {
            return std::string_view("app/logo.svg").starts_with(prefix)
                       ? std::vector<std::string>{"app/logo.svg"}
                       : std::vector<std::string>{};
        }
        // Five bytes hold four characters and the terminating zero, and the span in load covers
        // all five. The member backs that span, so the bytes live only as long as the App object.
        const char logo[5] = "<svg";
    };
    auto both = Assets::before(std::make_shared<App>());
    EXPECT_TRUE(check_asset_source(*both).empty());
    EXPECT_TRUE(both->load("app/logo.svg")->has_value());
    EXPECT_TRUE(both->load("icons/x.svg")->has_value());
    EXPECT_FALSE(both->load("app/none.svg")->has_value());
    // The kit's 322 paths plus the one from App.
    EXPECT_EQ(both->list("").size(), 323u);
    EXPECT_EQ(both->list("app/").size(), 1u);
}

}  // namespace
