// impose_pages: forms for the chosen pages, one content stream and page dictionary per sheet, and the new
// page tree in place of the old one; whatever only the old pages used is left out of the written file.
#include <fmt/format.h>
#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <fstream>
#include <map>
#include <sstream>

#include "vorn-platform/print/linux/sheets.hpp"

namespace vorn_platform::print::linux::sheets {

namespace {

using vorn::Error;
using vorn::ErrorKind;

Error bad(std::string m) { return Error(ErrorKind::InvalidData, std::move(m)); }

// A PDF real held at single precision.
QPDFObjectHandle real(double v) {
    // The detour through float drops digits beyond single precision: 595.2756 is written from the
    // nearest float, about 595.27557.
    return QPDFObjectHandle::newReal(static_cast<double>(static_cast<float>(v)));
}

// A new stream holding data, Flate-compressed only when that is shorter.
QPDFObjectHandle compressed_stream(QPDF& pdf, const std::string& data) {
    Pl_Buffer out("vorn-flate");
    Pl_Flate flate("vorn-flate", &out, Pl_Flate::a_deflate);
    flate.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    // The buffer can be taken only after finish has flushed the compressor into it.
    flate.finish();
    auto packed = out.getBufferSharedPointer();
    QPDFObjectHandle stream = pdf.newStream();
    // Very short content can grow under Flate because of its header and checksum, and is then
    // stored plain with no filter. The choice is final, since impose tells the writer not to
    // recompress streams.
    if (packed->getSize() < data.size())
        stream.replaceStreamData(packed, QPDFObjectHandle::newName("/FlateDecode"),
                                 QPDFObjectHandle::newNull());
    else
        stream.replaceStreamData(data, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    return stream;
}

// Gives the page's content streams in drawing order, whether /Contents is one stream or an array.
// A page without /Contents gives an empty list and counts as a blank page, while an item that is
// no stream is an error.
vorn::Result<std::vector<QPDFObjectHandle>> content_streams(QPDFObjectHandle page) {
    std::vector<QPDFObjectHandle> out;
    if (!page.hasKey("/Contents")) return out;
    QPDFObjectHandle contents = page.getKey("/Contents");
    std::vector<QPDFObjectHandle> items =
        contents.isArray() ? contents.getArrayAsVector() : std::vector<QPDFObjectHandle>{contents};
    for (auto& item : items) {
        if (!item.isStream()) return vorn::fail(type_error("Stream", item));
        out.push_back(item);
    }
    return out;
}

// The form XObject that draws one page with its printable annotations.
vorn::Result<QPDFObjectHandle> page_form(QPDF& pdf, QPDFObjectHandle page) {
    // The q and Q around the page's content restore the graphics state afterwards, so a
    // transformation or clip left by the page does not affect the annotations drawn behind it.
    std::string content = "q\n";
    auto streams = content_streams(page);
    if (!streams) return vorn::fail(streams.error());
    for (auto& stream : *streams) {
        auto data = stream.getStreamData(qpdf_dl_specialized);
        content.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        // Streams of one page are split between tokens, so they need a separator: without it "ET"
        // and a following "BT" would join into "ETBT".
        content += '\n';
    }
    content += "Q\n";

    auto inherited = inherited_attribute(page, "/Resources");
    if (!inherited) return vorn::fail(inherited.error());
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    if (*inherited) {
        if (!(*inherited)->isDictionary()) return vorn::fail(type_error("Dictionary", **inherited));
        // The dictionary may be inherited and shared by several pages. Copying it, and /XObject
        // below, keeps the additions for this page out of the others.
        resources = (*inherited)->shallowCopy();
    }
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    if (resources.hasKey("/XObject")) {
        QPDFObjectHandle x = resources.getKey("/XObject");
        if (!x.isDictionary()) return vorn::fail(type_error("Dictionary", x));
        xobjects = x.shallowCopy();
    }

    auto box = page_box(page);
    if (!box) return vorn::fail(box.error());
    if (page.hasKey("/Annots")) {
        auto draws = flatten_annotations(pdf, page, box->rotate);
        if (!draws) return vorn::fail(draws.error());
        if (auto drawn = draw_annotations(pdf, content, xobjects, *draws); !drawn)
            return vorn::fail(drawn.error());
    }
    // Set after the annotation step, which is handed xobjects, and also when the page had no
    // /XObject of its own.
    resources.replaceKey("/XObject", xobjects);

    auto group = inherited_attribute(page, "/Group");
    if (!group) return vorn::fail(group.error());

    QPDFObjectHandle form = compressed_stream(pdf, content);
    QPDFObjectHandle dict = form.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    // The form keeps the page's own coordinates and gets no /Matrix; where it lands on a sheet is
    // decided by the cm operator that impose writes before drawing it.
    dict.replaceKey("/BBox",
                    QPDFObjectHandle::newArray({real(box->x0), real(box->y0), real(box->x1), real(box->y1)}));
    dict.replaceKey("/Resources", resources);
    // The transparency group goes along with the content, because it governs how the page's
    // transparent objects blend.
    if (*group) {
        QPDFObjectHandle g = **group;
        dict.replaceKey("/Group", g.isDictionary() || g.isArray() ? g.shallowCopy() : g);
    }
    return form;
}

// Runs in a fixed order: choose pages, make their forms, place them on sheets, build the sheet
// pages, then apply page set, reverse order and copies, and finally swap the page tree and write.
// The first three work on page indexes, the later ones on sheet indexes. It changes pdf as it
// goes, so after a failure the object should not be used for anything else.
vorn::Result<std::vector<std::uint8_t>> impose(QPDF& pdf, const PrintDialogSettings& settings) {
    std::vector<QPDFObjectHandle> pages = pdf.getAllPages();
    if (pages.empty()) return vorn::fail(bad("the document has no pages"));
    // The check for an empty document has to come first, since 0 - 1 would wrap to a huge index.
    const std::uint64_t last = pages.size() - 1;

    std::vector<std::uint64_t> chosen;
    if (!settings.pages) {
        for (std::uint64_t i = 0; i <= last; ++i) chosen.push_back(i);
    } else {
        // Ranges are cut to the document: {7, 4294967295} in a document of 10 pages gives 7, 8 and
        // 9, and a range wholly past the end adds nothing. Overlapping ranges put a page in more
        // than once, and it is then placed more than once.
        for (auto [first, end] : *settings.pages)
            for (std::uint64_t i = first; i <= std::min<std::uint64_t>(end, last); ++i) chosen.push_back(i);
    }
    if (chosen.empty()) return vorn::fail(bad("none of the chosen pages are in the document"));

    std::map<std::uint64_t, QPDFObjectHandle> forms;
    for (auto index : chosen) {
        // A page chosen twice shares one form, which saves the work and keeps the file smaller.
        if (forms.contains(index)) continue;
        auto form = page_form(pdf, pages[index]);
        if (!form) return vorn::fail(form.error());
        forms.emplace(index, *form);
    }

    // Runs parallel to chosen, duplicates included, so boxes[i] belongs to chosen[i] in the loops
    // below.
    std::vector<PageBox> boxes;
    for (auto index : chosen) {
        auto box = page_box(pages[index]);
        if (!box) return vorn::fail(box.error());
        boxes.push_back(*box);
    }

    const std::pair<double, double> sheet{settings.sheet_width, settings.sheet_height};
    std::vector<std::vector<Placement>> sheets;
    const std::uint32_t n = settings.number_up;
    // Taking 0 here as well as 1 keeps the i % n below from dividing by zero.
    if (n <= 1) {
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            auto placed = place_on_sheet(chosen[i], boxes[i], sheet, settings.scale);
            if (!placed) return vorn::fail(placed.error());
            sheets.push_back({*placed});
        }
    } else {
        // Width and height are maximised separately, so the pair may belong to no single page: 595
        // × 842 and 842 × 595 together give 842 × 842. One grid then serves all sheets.
        double widest = 0, tallest = 0;
        for (auto& box : boxes) {
            widest = std::max(widest, box.displayed().first);
            tallest = std::max(tallest, box.displayed().second);
        }
        Grid grid = choose_grid(sheet.first, sheet.second, n, widest, tallest);
        std::pair<double, double> cell{sheet.first / grid.columns, sheet.second / grid.rows};
        Layout layout{settings.horizontal_first, settings.right_to_left, settings.bottom_to_top};
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            // Opens a sheet for every n pages, the first at i = 0, so back() is valid. Six pages
            // at 4-up give a sheet of four and a sheet of two, and i % n is the cell's number on
            // its sheet.
            if (i % n == 0) sheets.emplace_back();
            sheets.back().push_back(place_in_cell(chosen[i], boxes[i], static_cast<std::uint32_t>(i % n),
                                                  grid, layout, cell, sheet.second, settings.scale));
        }
    }

    // Reserves an object number with a null in it, because the sheets need a /Parent before the
    // tree can be filled in. The real node replaces it once the kids are known.
    QPDFObjectHandle tree = pdf.makeIndirectObject(QPDFObjectHandle::newNull());

    std::vector<QPDFObjectHandle> sheet_pages;
    for (const auto& placements : sheets) {
        std::string content;
        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        for (const auto& p : placements) {
            // Each placement has its own q and Q, so its matrix does not carry over to the next.
            // The resource name comes from the 0-based page index, so a page that stands twice on
            // a sheet uses one entry.
            content += fmt::format("q {} cm /P{} Do Q\n", matrix_text(p.matrix), p.page);
            xobjects.replaceKey(fmt::format("/P{}", p.page), forms.at(p.page));
        }
        QPDFObjectHandle stream = compressed_stream(pdf, content);
        QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/Parent", tree);
        page.replaceKey("/MediaBox", QPDFObjectHandle::newArray({QPDFObjectHandle::newInteger(0),
                                                                 QPDFObjectHandle::newInteger(0),
                                                                 real(sheet.first), real(sheet.second)}));
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/XObject", xobjects);
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", stream);
        if (settings.turn) page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(180));
        sheet_pages.push_back(page);
    }

    // The page set picks sheets, not document pages. Of five sheets Even keeps indexes 1 and 3,
    // Odd keeps 0, 2 and 4; a single sheet with Even leaves nothing, which is an error.
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < sheet_pages.size(); ++i) {
        bool even = i % 2 == 1;  // the 2nd, 4th, ... sheet
        if (settings.page_set == PageSet::All || (settings.page_set == PageSet::Even) == even)
            kept.push_back(i);
    }
    if (kept.empty()) return vorn::fail(bad("the chosen page set leaves no sheet to print"));
    // Reversing after the selection matters: even and odd are counted from the front of the
    // unreversed job.
    if (settings.reverse && kept.size() > 1) std::reverse(kept.begin(), kept.end());

    // With sheets 0 and 1 and two copies, collated order is 0, 1, 0, 1 and uncollated order is 0,
    // 0, 1, 1.
    std::vector<std::size_t> order;
    if (settings.collate) {
        for (std::uint32_t c = 0; c < settings.n_copies; ++c)
            order.insert(order.end(), kept.begin(), kept.end());
    } else {
        for (auto i : kept) order.insert(order.end(), settings.n_copies, i);
    }

    QPDFObjectHandle kids = QPDFObjectHandle::newArray();
    // Every copy becomes a page object of its own, so that no object is listed twice in the tree.
    // The content streams and forms are indirect and stay shared, so copies add little to the
    // file.
    for (auto i : order) kids.appendItem(pdf.makeIndirectObject(sheet_pages[i].shallowCopy()));
    QPDFObjectHandle node = QPDFObjectHandle::newDictionary();
    node.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
    node.replaceKey("/Kids", kids);
    node.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(order.size())));
    // From here on, the /Parent entries made earlier lead to the finished node.
    pdf.replaceObject(tree.getObjGen(), node);

    QPDFObjectHandle root = pdf.getTrailer().getKey("/Root");
    if (!root.isIndirect()) return vorn::fail(type_error("Reference", root));
    if (!root.isDictionary()) return vorn::fail(type_error("Dictionary", root));
    root.replaceKey("/Pages", tree);
    // These entries refer to the old pages or their numbering. Left in place, they could keep old
    // pages reachable, and so in the output, or point to pages no longer in the tree.
    for (const char* key : {"/Outlines", "/OpenAction", "/AcroForm", "/PageLabels"}) root.removeKey(key);
    // qpdf cached the page list at getAllPages above, so it must be told that the tree was
    // replaced behind its back.
    pdf.updateAllPagesCache();

    // The writer keeps only what the trailer still reaches, and leaves existing streams as they are.
    QPDFWriter writer(pdf);
    // The output target has to be set before write, and the buffer exists only after it.
    writer.setOutputMemory();
    writer.setCompressStreams(false);
    writer.setDecodeLevel(qpdf_dl_none);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return std::vector<std::uint8_t>(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
}

}  // namespace

// Reads the whole file, imposes it in memory and returns the new PDF's bytes; the file itself is
// not changed. Failures to open or read carry the system's error, while failures within the PDF
// are InvalidData or whatever the helpers report.
vorn::Result<std::vector<std::uint8_t>> impose_pages(const std::string& path,
                                                     const PrintDialogSettings& settings) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return vorn::fail(Error::from_errno(errno, fmt::format("cannot open {}", path)));
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return vorn::fail(Error::from_errno(errno, fmt::format("cannot read {}", path)));
    ClassicNumbers numbers;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        // qpdf reads from data without copying it, so data is declared outside the try block and
        // outlives pdf. The path serves only as a name in messages.
        pdf.processMemoryFile(path.c_str(), data.data(), data.size());
        return impose(pdf, settings);
    } catch (const std::exception& e) {
        return vorn::fail(bad(e.what()));
    }
}

}  // namespace vorn_platform::print::linux::sheets
