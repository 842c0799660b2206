/*
 * Builds small PDFs on disk for print tests and reads content streams back out of finished ones. A
 * page spec becomes a page dictionary under one shared page tree, with hooks that let a test alter
 * a page or the whole document before it is written. The other helpers run shell commands and
 * switch the process to a locale with a decimal comma. That switch changes process-wide state, the
 * C locale and possibly LOCPATH, so it lasts only as long as its object.
 */
#include "vorn-platform/print/linux/test_pdf.hpp"

#include <stdlib.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDFWriter.hh>

#include <sys/wait.h>
#include <array>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <memory>

namespace vorn_test_pdf {

namespace fs = std::filesystem;
using H = QPDFObjectHandle;

static H numbers(const std::vector<double>& v) {
    H a = H::newArray();
    // Whole values become PDF integers and the rest reals, so 612.0 is stored as 612 while 0.5
    // stays a real.
    for (double d : v)
        a.appendItem(d == static_cast<long long>(d) ? H::newInteger(static_cast<long long>(d))
                                                    : H::newReal(d));
    return a;
}

void write_pdf(const fs::path& path, const std::vector<PageSpec>& pages, std::function<void(QPDF&)> finish) {
    QPDF pdf;
    pdf.emptyPDF();
    // The font is an indirect object, so the pages all refer to this one dictionary instead of
    // carrying copies.
    H font = pdf.makeIndirectObject(H::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
    H tree = pdf.getRoot().getKey("/Pages");
    H kids = H::newArray();
    for (const auto& spec : pages) {
        H page = H::newDictionary();
        page.replaceKey("/Type", H::newName("/Page"));
        page.replaceKey("/Parent", tree);
        if (!spec.media.empty()) page.replaceKey("/MediaBox", numbers(spec.media));
        if (spec.rotate) page.replaceKey("/Rotate", H::newInteger(*spec.rotate));
        H resources = H::newDictionary();
        H fonts = H::newDictionary();
        fonts.replaceKey("/F1", font);
        resources.replaceKey("/Font", fonts);
        page.replaceKey("/Resources", resources);
        if (!spec.label.empty()) {
            // The drawing is placed relative to the lower left corner of the media box, so it
            // stays on a page whose origin is not zero. With media {100, 50, 712, 842} the box
            // starts at 120, 70 and the text at 130, 170.
            double x0 = spec.media.empty() ? 0 : spec.media[0], y0 = spec.media.empty() ? 0 : spec.media[1];
            std::string content = "0 0 1 rg " + std::to_string(x0 + 20) + " " + std::to_string(y0 + 20) +
                                  " 100 60 re f BT /F1 48 Tf " + std::to_string(x0 + 30) + " " +
                                  std::to_string(y0 + 120) + " Td (" + spec.label + ") Tj ET";
            page.replaceKey("/Contents", pdf.newStream(content));
        }
        // Runs after the standard entries are set, so an edit can replace or remove them as well
        // as add new ones.
        if (spec.edit) spec.edit(pdf, page);
        kids.appendItem(pdf.makeIndirectObject(page));
    }
    tree.replaceKey("/Kids", kids);
    tree.replaceKey("/Count", H::newInteger(static_cast<long long>(pages.size())));
    // The page tree is complete here, so the hook can reach the pages through the document.
    if (finish) finish(pdf);
    QPDFWriter writer(pdf, path.c_str());
    // A fixed document ID keeps the output from differing between runs through a random one.
    writer.setStaticID(true);
    writer.write();
}

H appearance(QPDF& pdf, std::vector<double> bbox, const char* rgb) {
    // The re operator takes a corner with width and height, so the box {10, 20, 110, 80} is
    // written as 10 20 100 60.
    std::string content = std::string(rgb) + " rg " + std::to_string(bbox[0]) + " " +
                          std::to_string(bbox[1]) + " " + std::to_string(bbox[2] - bbox[0]) + " " +
                          std::to_string(bbox[3] - bbox[1]) + " re f";
    H stream = pdf.newStream(content);
    stream.getDict().replaceKey("/BBox", numbers(bbox));
    return stream;
}

ShellRun shell(const std::string& command) {
    ShellRun r;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe.get())) > 0) r.out.append(buf.data(), n);
    // Released first so that the deleter does not close the pipe a second time; closing by hand is
    // what yields the exit status.
    int status = pclose(pipe.release());
    // A command that ended by a signal has no exit code and is reported as -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

fs::path write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
}

namespace {
// A German locale built once per process where the system has none, removed at exit.
struct BuiltLocale {
    fs::path dir = make_temp_dir("vorn-locale");
    BuiltLocale() { shell("localedef -i de_DE -f UTF-8 " + (dir / "de_DE.UTF-8").string()); }
    ~BuiltLocale() { fs::remove_all(dir); }
};
}  // namespace

CommaLocale::CommaLocale() {
    if (setlocale(LC_ALL, "de_DE.UTF-8")) {
        active = true;
        return;
    }
    // A function-local static, so localedef runs on the first need and later objects reuse the
    // same folder.
    static const BuiltLocale built;
    // glibc searches LOCPATH for locales, so it has to be set before the second attempt below.
    setenv("LOCPATH", built.dir.c_str(), 1);
    own_path = true;
    active = setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

CommaLocale::~CommaLocale() {
    // Goes back to the "C" locale, not to whichever one was set before the object was made.
    setlocale(LC_ALL, "C");
    if (own_path) unsetenv("LOCPATH");
}

std::vector<std::string> page_contents(const std::vector<std::uint8_t>& bytes) {
    QPDF pdf;
    pdf.processMemoryFile("imposed", reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::vector<std::string> out;
    for (auto page : pdf.getAllPages()) {
        auto data = page.getKey("/Contents").getStreamData(qpdf_dl_all);
        out.emplace_back(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    }
    return out;
}

}  // namespace vorn_test_pdf
