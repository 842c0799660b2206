// A tab's recovery folder as a crash may have left it. The first byte picks what the rest is: the text of
// a point's file name, a sealed point's file as it lies on disk, a sealed point's bundle (sealed here with
// the folder's key, so the fuzzer reaches what lies behind the seal), or a plain point's cursor file. The
// reader takes the point or refuses it with an error.
#include <openssl/evp.h>

#include <fstream>
#include <memory>

#include "fuzz.hpp"
#include "vorn-files/recovery.hpp"

namespace fs = std::filesystem;
namespace recovery = vorn_files::recovery;

namespace {

constexpr recovery::Stem kStem = 1'700'000'000'000'000'000;

const recovery::RecoveryFolder& folder() {
    static const vorn_fuzz::TempFolder temp("vorn-fuzz-recovery");
    static const recovery::RecoveryFolder f = [] {
        recovery::RecoveryFolder r;
        r.folder = temp.path;
        r.sealed = true;
        for (std::size_t i = 0; i < r.key.size(); ++i) r.key[i] = static_cast<std::uint8_t>(i * 7);
        fs::create_directories(r.folder / "points");
        return r;
    }();
    return f;
}

fs::path point_path(std::string_view ext) {
    return folder().folder / "points" / (recovery::stem_text(kStem) + std::string(ext));
}

void put(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// nonce (zeros) ‖ AES-256-GCM(bundle) ‖ tag, the sealed file's layout.
std::string seal(std::string_view bundle) {
    std::string out(12 + bundle.size() + 16, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        &EVP_CIPHER_CTX_free);
    int n = 0;
    bool ok = EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, folder().key.data(), o) == 1 &&
              EVP_EncryptUpdate(ctx.get(), o + 12, &n, reinterpret_cast<const unsigned char*>(bundle.data()),
                                static_cast<int>(bundle.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx.get(), o + 12 + n, &n) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, o + 12 + bundle.size()) == 1;
    if (!ok) vorn_fuzz::broken("sealing failed");
    return out;
}

}  // namespace

VORN_FUZZ_TARGET {
    if (size == 0) return 0;
    std::string_view rest = vorn_fuzz::as_text(data + 1, size - 1);
    for (auto ext : {".enc", ".bin", ".cursor", ".history"}) fs::remove(point_path(ext));
    switch (data[0] % 4) {
        case 0:
            if (auto stem = recovery::parse_stem(rest)) {
                vorn_fuzz::check(recovery::parse_stem(recovery::stem_text(*stem)) == stem,
                                 "a point's name changes through its text");
                (void)recovery::read_point(folder(), *stem);
            }
            return 0;
        case 1:
            put(point_path(".enc"), rest);
            break;
        case 2:
            put(point_path(".enc"), seal(rest));
            break;
        case 3:
            put(point_path(".bin"), "content");
            put(point_path(".cursor"), rest);
            break;
    }
    (void)recovery::read_point(folder(), kStem);
    (void)recovery::list_points(folder());
    return 0;
}
