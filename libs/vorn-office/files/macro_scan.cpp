/*
 * Decides whether a document carries macros, by its extension and then by its content. The leading
 * bytes pick the scan: entry names of a zip directory, directory slots of a compound file, or
 * elements of flat XML; other content counts as having none. An unreadable file, a damaged zip
 * directory or malformed XML gives an error, which callers must keep apart from a plain "no
 * macros".
 */
#include "vorn-office/files/macro_scan.hpp"

#include <QString>
#include <QXmlStreamReader>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vorn-files/save.hpp"
#include "vorn-ipc/utf8.hpp"

namespace vorn_office::files {
namespace {

constexpr std::string_view kZipLocalHeader{"PK\x03\x04", 4};
constexpr std::string_view kZipEndRecord{"PK\x05\x06", 4};
constexpr std::string_view kZipDirEntry{"PK\x01\x02", 4};
constexpr std::string_view kCompoundSignature{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8};
// The namespace OpenDocument binds to the prefix "ooo"; flat files embed their Basic libraries under it.
constexpr std::string_view kOooNamespace = "http://openoffice.org/2004/office";

constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kDirEntryFixed = 46;
constexpr std::size_t kCompoundHeader = 512;
constexpr std::size_t kDirSlot = 128;

// Reads a little-endian number of up to four bytes: 1A 00 gives 26. The caller has to make sure
// that at + width lies within bytes.
std::uint32_t le(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < width; ++i) v |= std::uint32_t(std::uint8_t(bytes[at + i])) << (8 * i);
    return v;
}

vorn::Error damaged_zip() { return vorn::Error::invalid_data("a damaged zip directory"); }

vorn::Result<bool> scan_zip(std::string_view bytes) {
    if (bytes.size() < kEndRecordSize) return vorn::fail(damaged_zip());
    // The last end record wins, so a comment that happens to hold the signature is not mistaken for it.
    std::size_t end = std::string_view::npos;
    // Starts at the last offset where the 22 bytes of an end record still fit, so the reads at end
    // + 10 and end + 16 stay inside the data. For a 22-byte input that is offset 0 alone.
    for (std::size_t at = bytes.size() - kEndRecordSize + 1; at-- > 0;) {
        if (bytes.substr(at, 4) == kZipEndRecord) {
            end = at;
            break;
        }
    }
    if (end == std::string_view::npos) return vorn::fail(damaged_zip());
    std::uint32_t entries = le(bytes, end + 10, 2);
    std::size_t at = le(bytes, end + 16, 4);
    // Set without leaving the loop: a damaged entry after a macro hit still makes the result an
    // error.
    bool found = false;
    for (std::uint32_t i = 0; i < entries; ++i) {
        // The first test guards the unsigned subtraction, which would wrap for an offset past the
        // end.
        if (at > bytes.size() || bytes.size() - at < 4) return vorn::fail(damaged_zip());
        if (bytes.substr(at, 4) != kZipDirEntry) return vorn::fail(damaged_zip());
        // The last of the three length fields ends at byte 34.
        if (bytes.size() - at < 34) return vorn::fail(damaged_zip());
        std::size_t name_len = le(bytes, at + 28, 2);
        std::size_t extra_len = le(bytes, at + 30, 2);
        std::size_t comment_len = le(bytes, at + 32, 2);
        if (bytes.size() - at < kDirEntryFixed + name_len) return vorn::fail(damaged_zip());
        std::string name = vorn_ipc::utf8_lossy(bytes.substr(at + kDirEntryFixed, name_len));
        if ((name.size() >= 14 && name.ends_with("vbaProject.bin")) ||
            (name.size() >= 6 && name.starts_with("Basic/")))
            found = true;
        at += kDirEntryFixed + name_len + extra_len + comment_len;
    }
    return found;
}

bool is_vba_project_slot(std::string_view slot) {
    static const std::string name = [] {
        std::string utf16;
        for (char c : std::string_view("_VBA_PROJECT")) utf16 += {c, '\0'};
        return utf16;
    }();
    // Twelve characters in UTF-16 make 24 bytes; the stored length of 26 also counts the two-byte
    // terminator, which rules out longer names with the same start. The 2 at byte 66 marks a
    // stream.
    return slot.substr(0, 24) == name && le(slot, 64, 2) == 26 && std::uint8_t(slot[66]) == 2;
}

// Every whole 128-byte slot after the header, the last one included; sector chains are not followed.
bool scan_compound(std::string_view bytes) {
    if (bytes.size() <= kCompoundHeader + kDirSlot) return false;
    // Integer division drops a partial slot at the end: 800 bytes give 288 / 128, so two slots.
    std::size_t slot_count = (bytes.size() - kCompoundHeader) / kDirSlot;
    for (std::size_t k = 0; k < slot_count; ++k)
        if (is_vba_project_slot(bytes.substr(kCompoundHeader + kDirSlot * k, kDirSlot))) return true;
    return false;
}

// Namespaces are resolved here rather than by the reader, so that an unbound prefix is just a name in no
// namespace instead of a failure of the whole file.
class NamespaceScopes {
  public:
    void enter(const QXmlStreamAttributes& attributes) {
        std::vector<std::pair<QString, QString>> scope;
        for (const auto& a : attributes) {
            auto qname = a.qualifiedName();
            if (qname == u"xmlns")
                scope.emplace_back(QString(), a.value().toString());
            else if (qname.startsWith(u"xmlns:"))
                scope.emplace_back(qname.mid(6).toString(), a.value().toString());
        }
        // Pushed even when empty, so that each leave() removes exactly the scope of its own
        // element.
        scopes_.push_back(std::move(scope));
    }
    void leave() {
        if (!scopes_.empty()) scopes_.pop_back();
    }
    std::optional<QString> resolve(QStringView prefix) const {
        // Innermost element first, so a prefix bound again further in hides the outer binding.
        for (auto s = scopes_.rbegin(); s != scopes_.rend(); ++s)
            for (auto b = s->rbegin(); b != s->rend(); ++b)
                if (b->first == prefix) return b->second;
        return std::nullopt;
    }

  private:
    std::vector<std::vector<std::pair<QString, QString>>> scopes_;
};

vorn::Result<bool> scan_xml(std::string_view text) {
    // The reader works on the caller's memory without a copy, so text has to outlive it.
    QXmlStreamReader reader(QByteArray::fromRawData(text.data(), qsizetype(text.size())));
    reader.setNamespaceProcessing(false);
    const QString wanted_ns = QString::fromUtf8(kOooNamespace.data(), qsizetype(kOooNamespace.size()));
    NamespaceScopes scopes;
    while (!reader.atEnd()) {
        auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // Comes before the lookup, since an element may declare the prefix of its own name.
            scopes.enter(reader.attributes());
            auto qname = reader.qualifiedName();
            auto colon = qname.indexOf(u':');
            QStringView prefix = colon < 0 ? QStringView() : qname.left(colon);
            QStringView local = colon < 0 ? qname : qname.mid(colon + 1);
            if (local == u"library-embedded") {
                auto ns = scopes.resolve(prefix);
                // What follows the match is not parsed, so it can't turn the answer into an error.
                if (ns && *ns == wanted_ns) return true;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            scopes.leave();
        }
    }
    // A parse error also ends the loop through atEnd(), so it has to be told from a finished
    // document here.
    if (reader.hasError()) return vorn::fail(vorn::Error::invalid_data(reader.errorString().toStdString()));
    return false;
}

}  // namespace

vorn::Result<bool> scan_bytes_for_macros(std::string_view bytes) {
    if (bytes.starts_with(kZipLocalHeader)) return scan_zip(bytes);
    if (bytes.starts_with(kCompoundSignature)) return scan_compound(bytes);
    std::string_view text = bytes;
    // The byte order mark goes first, or the search for blanks would stop at it and miss the '<'.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    auto first = text.find_first_not_of(" \t\n\r");
    if (first == std::string_view::npos || text[first] != '<') return false;
    // From the first '<': leading blanks before an XML declaration are no reason to refuse the file.
    return scan_xml(text.substr(first));
}

vorn::Result<bool> scan_for_macros(const OfficeFormats& formats, const std::filesystem::path& path) {
    if (formats.macro_extensions.empty()) return false;
    auto ext = path.extension().native();
    QString lower;
    if (!ext.empty()) {
        // The leading dot is skipped, so ".DOCM" is compared as "docm".
        auto text = QString::fromUtf8(ext.data() + 1, qsizetype(ext.size() - 1));
        // Not valid UTF-8: compared as an empty extension.
        if (text.toUtf8() == QByteArrayView(ext.data() + 1, qsizetype(ext.size() - 1)))
            lower = text.toLower();
    }
    for (const auto& e : formats.macro_extensions)
        if (lower == QString::fromStdString(e)) return true;
    auto bytes = vorn_files::save::read_file_bytes(path);
    if (!bytes) return vorn::fail(bytes.error());
    return scan_bytes_for_macros(*bytes);
}

}  // namespace vorn_office::files
