/*
 * Calls LibreOfficeKit through its C function tables and hands the results back as owned C++
 * values. load_office finds the engine's entry symbol and gives the kit; load_with_options uses
 * that kit to give the document handle that the other calls need. Texts going in are copied and
 * checked for NUL before the engine sees them, and strings coming out are copied and freed.
 * Loading and selecting record a view id in one process-wide variable, and posted commands and
 * command queries make that view current again first. Members that an engine may lack are looked
 * for before they are called.
 */
#include "vorn-lok/ffi.hpp"

#include <LibreOfficeKit/LibreOfficeKitEnums.h>
#include <dlfcn.h>
#include <fmt/format.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "vorn-base/contract.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-ipc/utf8.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::ffi {

namespace log = vorn_platform::logging;

namespace {

// The view selected last. The engine's setView returns at once when the view is already its current one,
// without making that view's frame the desktop's active frame, and a posted command goes to the active
// frame. A view becomes current without that when its window takes the focus for a key the engine handles
// late, while another document's frame stays active: a command for that view then ran in the other
// document. So a change of view first selects the view selected before (view ids are the office's, not a
// document's), after which the new view's selection runs in full.
int g_selected_view = -1;

// A posted command and most command values are resolved through the engine's current view and active frame,
// and the engine may have run its loop since the view was selected (inside an earlier call), handling keys
// of another document whose window then took the focus: the view selected last is made current again.
void reselect(LibreOfficeKitDocument* doc) {
    // Before the first load or selection the id is -1 and nothing is called. Callers run this
    // directly before their engine call, so that the engine's loop gets no chance to change the
    // view in between.
    if (g_selected_view >= 0) doc->pClass->setView(doc, g_selected_view);
}

using Hook2 = LibreOfficeKit*(const char* install_path, const char* user_profile_url);

// A C string of a text that holds no NUL; the error names the rule the caller broke.
vorn::Result<std::string> c_string(std::string_view text,
                                   std::string_view refusal = "the string holds a NUL") {
    // The engine reads up to the first NUL, so a text of "a", NUL, "b" would reach it as "a"
    // without any error. Refusing keeps a shortened path or command from being used.
    if (text.find('\0') != std::string_view::npos)
        return vorn::fail(vorn::ErrorKind::InvalidInput, std::string(refusal));
    // The copy is needed because a string_view need not end in a NUL. The result must outlive the
    // engine call that gets its c_str().
    return std::string(text);
}

// Reading dlerror also clears it, so the message is fetched once and kept; a second call would
// give null.
std::string loader_error() {
    const char* e = ::dlerror();
    return e ? std::string(e) : std::string("dlopen failed");
}

// The first dlerror call drops any message left by an earlier loader call, so that loader_error
// reports this lookup. A symbol whose address is null counts as missing.
vorn::Result<void*> symbol(void* library, std::string_view name) {
    ::dlerror();
    if (name.find('\0') != std::string_view::npos)
        return vorn::fail(vorn::ErrorKind::InvalidInput, "bad symbol");
    void* sym = ::dlsym(library, std::string(name).c_str());
    if (!sym) return vorn::fail(vorn::ErrorKind::Other, loader_error());
    return sym;
}

// The table struct behind an instance's pClass, which offsetof needs as a plain type. It works for
// the office and for a document alike.
template <class Instance>
using ClassOf = std::remove_pointer_t<decltype(std::declval<Instance>().pClass)>;

// Whether the running engine's table reaches the member at `offset`.
template <class Instance>
bool fills(Instance* instance, std::size_t offset) {
    // nSize is the table's size in bytes as the running engine built it, so a member is there only
    // if it starts below that. With an nSize of 400, a member at offset 392 is present and one at
    // 400 is not; reading it would run past the table.
    return offset < instance->pClass->nSize;
}

// Members of the tables that a newer engine's header declares and this one's may not. The function
// templates keep the call compiled only where the installed header has the member; nSize then tells
// whether the running engine fills it.
template <class Kit>
std::optional<bool> join_threads_of(Kit* kit) {
    // The test depends on the template parameter, so a header without the member makes it false
    // instead of stopping the build. The same name outside a template would not compile.
    if constexpr (requires { kit->pClass->joinThreads; }) {
        // None means that the engine cannot be asked, which callers must keep apart from false,
        // the engine's answer that its threads were not joined.
        if (!fills(kit, offsetof(ClassOf<Kit>, joinThreads))) return std::nullopt;
        return kit->pClass->joinThreads(kit) != 0;
    } else {
        return std::nullopt;
    }
}

template <class Kit>
bool register_any_input_of(Kit* kit, bool (*callback)(void*), void* data) {
    if constexpr (requires { kit->pClass->registerAnyInputCallback; }) {
        if (!fills(kit, offsetof(ClassOf<Kit>, registerAnyInputCallback))) return false;
        // The engine keeps both pointers for later calls, so `data` has to stay valid as long as
        // the callback can be called.
        kit->pClass->registerAnyInputCallback(kit, callback, data);
        return true;
    } else {
        return false;
    }
}

template <class Doc>
bool set_accessibility_of(Doc* doc, int view, bool enabled) {
    if constexpr (requires { doc->pClass->setAccessibilityState; }) {
        // False means the engine was not called at all; true means only that the call was made,
        // since the engine's function gives no result to pass on.
        if (!fills(doc, offsetof(ClassOf<Doc>, setAccessibilityState))) return false;
        doc->pClass->setAccessibilityState(doc, view, enabled);
        return true;
    } else {
        return false;
    }
}

// Asked apart from the call in a11y_of, so that a11y_focused_paragraph can tell an absent function
// from one that answered null.
template <class Doc>
bool has_a11y_of(Doc* doc) {
    if constexpr (requires { doc->pClass->getA11yFocusedParagraph; }) {
        return fills(doc, offsetof(ClassOf<Doc>, getA11yFocusedParagraph));
    } else {
        return false;
    }
}

template <class Doc>
char* a11y_of(Doc* doc) {
    // This checks only that the header declares the member, not that the engine's table reaches
    // it. Call it only after has_a11y_of has said true, or the call may go through a slot beyond
    // the table.
    if constexpr (requires { doc->pClass->getA11yFocusedParagraph; }) {
        return doc->pClass->getA11yFocusedParagraph(doc);
    } else {
        return nullptr;
    }
}

}  // namespace

// Gives a bare error, not a failed result; callers wrap it in vorn::fail.
vorn::Error not_available(std::string_view function) {
    return vorn::Error::other(fmt::format("{} is not available with LibreOffice 25.2", function));
}

// Takes over the engine's string: the pointer is dead after this call and must not be freed or
// read again. An empty string gives an empty text, not none, and several callers make an error of
// none only.
std::optional<std::string> take_string(char* text) {
    if (!text) return std::nullopt;
    std::string owned = vorn_ipc::utf8_lossy(text);
    std::free(text);
    return owned;
}

// Path and texts are checked before the library is loaded, so bad input leaves the process as it
// was.
vorn::Result<Office> load_office(std::string_view install_path, std::string_view profile_url) {
    std::error_code ec;
    // Resolves links and relative parts, and fails when the folder does not exist, which is
    // reported with the system's own error code.
    auto canonical = std::filesystem::canonical(std::filesystem::path(install_path), ec);
    if (ec) return vorn::fail(vorn::Error::from_errno(ec.value()));
    std::string install = vorn_ipc::utf8_lossy(canonical.string());
    auto c_install = c_string(install);
    if (!c_install) return vorn::fail(c_install.error());
    auto c_profile = c_string(profile_url);
    if (!c_profile) return vorn::fail(c_profile.error());
    // Built from the canonical path and not from the converted text, so that dlopen gets the
    // folder's bytes unchanged even where they are not valid UTF-8.
    auto lib_path = c_string((canonical / "libmergedlo.so").string(), "the path holds a NUL");
    if (!lib_path) return vorn::fail(lib_path.error());

    // RTLD_GLOBAL lets libraries loaded later resolve their symbols against this one; RTLD_LAZY
    // puts off binding functions until they are first called.
    void* library = ::dlopen(lib_path->c_str(), RTLD_LAZY | RTLD_GLOBAL);
    if (!library) {
        // Read once into a variable, as the read clears the message and null has to be handled
        // before formatting.
        const char* e = ::dlerror();
        if (!e) return vorn::fail(vorn::ErrorKind::Other, "dlopen failed");
        return vorn::fail(vorn::ErrorKind::Other, fmt::format("dlopen {}: {}", *lib_path, e));
    }
    auto hook = symbol(library, "libreofficekit_hook_2");
    // The second lookup replaces the first result, so when both are missing the error tells of
    // libreofficekit_hook.
    if (!hook) hook = symbol(library, "libreofficekit_hook");
    if (!hook) return vorn::fail(vorn::ErrorKind::NotFound, hook.error().message);

    // The older hook takes the install path only; the extra argument is ignored by the C calling convention.
    LibreOfficeKit* kit = reinterpret_cast<Hook2*>(*hook)(c_install->c_str(), c_profile->c_str());
    if (!kit) return vorn::fail(vorn::ErrorKind::Other, fmt::format("lok hook failed for {}", install_path));
    // Set before the office is returned, so that no document can be loaded through it without
    // these features. The flags are bits joined into one value, and a new feature is added to this
    // same call.
    kit->pClass->setOptionalFeatures(kit, LOK_FEATURE_DOCUMENT_PASSWORD |
                                              LOK_FEATURE_PART_IN_INVALIDATION_CALLBACK |
                                              LOK_FEATURE_NO_TILED_ANNOTATIONS);
    log::info(kTarget, "lok: hooked {}", install_path);
    return Office{kit, library};
}

// Clearing the pointer makes a second call on the same Office do nothing. Office is a plain
// struct, though, and a copy made earlier keeps the old pointer.
void destroy_office(Office& office) {
    if (!office.kit) return;
    office.kit->pClass->destroy(office.kit);
    office.kit = nullptr;
    log::info(kTarget, "lok: destroyed");
}

vorn::Result<Document> load_with_options(const Office& office, std::string_view url,
                                         std::string_view options) {
    auto c_url = c_string(url);
    if (!c_url) return vorn::fail(c_url.error());
    auto c_options = c_string(options);
    if (!c_options) return vorn::fail(c_options.error());
    LibreOfficeKit* kit = office.kit;
    LibreOfficeKitDocument* doc =
        kit->pClass->documentLoadWithOptions(kit, c_url->c_str(), c_options->c_str());
    if (!doc) {
        // The error text belongs to the engine's own pair of functions: it is copied first and
        // then given to freeError, which is why take_string is not used here.
        char* e = kit->pClass->getError(kit);
        if (!e) return vorn::fail(vorn::ErrorKind::Other, "unknown LOK error");
        std::string text = vorn_ipc::utf8_lossy(e);
        kit->pClass->freeError(e);
        return vorn::fail(vorn::ErrorKind::Other, std::move(text));
    }
    // The id is stored both in the Document, where set_view finds it later, and in
    // g_selected_view, so that a command posted straight after the load goes to this view.
    int view = doc->pClass->getView(doc);
    g_selected_view = view;  // a load makes its view current and its frame the active one
    log::info(kTarget, "lok: loaded into view {}", view);
    return Document{doc, view};
}

std::string version_info(const Office& office) {
    return take_string(office.kit->pClass->getVersionInfo(office.kit)).value_or(std::string());
}

void register_office_callback(const Office& office, LibreOfficeKitCallback callback) {
    office.kit->pClass->registerCallback(office.kit, callback, nullptr);
}

// There is no result to carry an error, so a NUL in either text is treated as a broken contract
// instead of being returned as invalid input.
void set_document_password(const Office& office, std::string_view url,
                           const std::optional<std::string>& password) {
    if (url.find('\0') != std::string_view::npos) vorn::contract_stop("a url without NUL");
    if (password && password->find('\0') != std::string::npos) vorn::contract_stop("no NUL");
    std::string c_url(url);
    // No password passes null, while an empty password passes a pointer to an empty string; the
    // engine sees these as two different answers.
    office.kit->pClass->setDocumentPassword(office.kit, c_url.c_str(),
                                            password ? password->c_str() : nullptr);
}

vorn::Status send_dialog_event(const Office& office, std::uint64_t window, std::string_view event) {
    auto c_event = c_string(event);
    if (!c_event) return vorn::fail(c_event.error());
    office.kit->pClass->sendDialogEvent(office.kit, window, c_event->c_str());
    return {};
}

vorn::Status set_option(const Office& office, std::string_view name, std::string_view value) {
    auto c_name = c_string(name);
    if (!c_name) return vorn::fail(c_name.error());
    auto c_value = c_string(value);
    if (!c_value) return vorn::fail(c_value.error());
    // The texts are checked before the table, so a NUL is reported as invalid input even on an
    // engine without setOption.
    if (!LIBREOFFICEKIT_HAS(office.kit, setOption)) return vorn::fail(not_available("setOption"));
    office.kit->pClass->setOption(office.kit, c_name->c_str(), c_value->c_str());
    return {};
}

std::optional<bool> join_threads(const Office& office) { return join_threads_of(office.kit); }

bool register_any_input_callback(const Office& office, bool (*callback)(void*), void* data) {
    return register_any_input_of(office.kit, callback, data);
}

void run_loop(const Office& office, LibreOfficeKitPollCallback poll, LibreOfficeKitWakeCallback wake,
              void* data) {
    if (LIBREOFFICEKIT_HAS(office.kit, runLoop)) office.kit->pClass->runLoop(office.kit, poll, wake, data);
}

// Safe to repeat on the same Document, since the pointer is cleared. A copy of the struct still
// holds the destroyed handle and must not be used.
void destroy_document(Document& doc) {
    if (!doc.doc) return;
    doc.doc->pClass->destroy(doc.doc);
    doc.doc = nullptr;
}

int document_type(const Document& doc) { return doc.doc->pClass->getDocumentType(doc.doc); }
int parts(const Document& doc) { return doc.doc->pClass->getParts(doc.doc); }
int part(const Document& doc) { return doc.doc->pClass->getPart(doc.doc); }
void set_part(const Document& doc, int part) { doc.doc->pClass->setPart(doc.doc, part); }

vorn::Result<std::string> part_name(const Document& doc, int part) {
    auto name = take_string(doc.doc->pClass->getPartName(doc.doc, part));
    // Only null is an error; a part whose name is empty gives an empty text.
    if (!name) return vorn::fail(vorn::ErrorKind::Other, fmt::format("part {} has no name", part));
    return *name;
}

vorn::Result<std::string> part_info(const Document& doc, int part) {
    if (!LIBREOFFICEKIT_DOCUMENT_HAS(doc.doc, getPartInfo)) return vorn::fail(not_available("getPartInfo"));
    auto info = take_string(doc.doc->pClass->getPartInfo(doc.doc, part));
    if (!info) return vorn::fail(vorn::ErrorKind::Other, fmt::format("part {} has no info", part));
    return *info;
}

std::string part_page_rectangles(const Document& doc) {
    return take_string(doc.doc->pClass->getPartPageRectangles(doc.doc)).value_or(std::string());
}

void paint_tile(const Document& doc, std::span<std::uint8_t> buffer, int canvas_width, int canvas_height,
                int tile_x, int tile_y, int tile_width, int tile_height) {
    // Each side is widened before multiplying, because the product can pass the range of int:
    // 32768 x 32768 x 4 is 4294967296. A 256 x 256 canvas needs 262144 bytes. The engine is given
    // no buffer length, so this is the only guard against writing past the end.
    if (buffer.size() < static_cast<std::size_t>(canvas_width) * static_cast<std::size_t>(canvas_height) * 4)
        vorn::contract_stop("a tile buffer holds its canvas");
    doc.doc->pClass->paintTile(doc.doc, buffer.data(), canvas_width, canvas_height, tile_x, tile_y,
                               tile_width, tile_height);
}

DocumentSize document_size(const Document& doc) {
    // The engine writes through pointers to long, so locals of that type take the values before
    // they go into the 64-bit fields.
    long width = 0;
    long height = 0;
    doc.doc->pClass->getDocumentSize(doc.doc, &width, &height);
    return {width, height};
}

void initialize_for_rendering(const Document& doc) {
    doc.doc->pClass->initializeForRendering(doc.doc, nullptr);
}

vorn::Status initialize_for_rendering_with(const Document& doc, std::string_view arguments) {
    auto c_arguments = c_string(arguments);
    if (!c_arguments) return vorn::fail(c_arguments.error());
    doc.doc->pClass->initializeForRendering(doc.doc, c_arguments->c_str());
    return {};
}

void register_document_callback(const Document& doc, LibreOfficeKitCallback callback, void* data) {
    doc.doc->pClass->registerCallback(doc.doc, callback, data);
}

vorn::Status post_uno_command(const Document& doc, std::string_view command,
                              const std::optional<std::string>& arguments, bool notify_when_finished) {
    auto c_command = c_string(command);
    if (!c_command) return vorn::fail(c_command.error());
    // Kept outside the block below because its c_str() is used in the call further down. It stays
    // empty when there are no arguments, and the engine then gets null, not an empty string.
    std::optional<std::string> c_arguments;
    if (arguments) {
        auto a = c_string(*arguments);
        if (!a) return vorn::fail(a.error());
        c_arguments = std::move(*a);
    }
    // Comes after the checks, so a refused command leaves the view alone, and directly before the
    // post, so that the command meets the right active frame.
    reselect(doc.doc);
    doc.doc->pClass->postUnoCommand(doc.doc, c_command->c_str(), c_arguments ? c_arguments->c_str() : nullptr,
                                    notify_when_finished);
    return {};
}

void set_client_zoom(const Document& doc, int tile_pixel_width, int tile_pixel_height, int tile_twip_width,
                     int tile_twip_height) {
    doc.doc->pClass->setClientZoom(doc.doc, tile_pixel_width, tile_pixel_height, tile_twip_width,
                                   tile_twip_height);
}

void set_client_visible_area(const Document& doc, int x, int y, int width, int height) {
    doc.doc->pClass->setClientVisibleArea(doc.doc, x, y, width, height);
}

namespace {

// With view 3 selected last and 5 wanted, the calls are setView(3) and then setView(5). With 5
// selected last there is one call, setView(5). The earlier view may belong to another document;
// its id still works through this document's table because ids are shared across the office.
void select(LibreOfficeKitDocument* doc, int view) {
    if (g_selected_view >= 0 && g_selected_view != view) doc->pClass->setView(doc, g_selected_view);
    doc->pClass->setView(doc, view);
    g_selected_view = view;
}

}  // namespace

// Goes back to the view reported at load, whichever of the document's views was selected since.
void set_view(const Document& doc) { select(doc.doc, doc.view); }

// The new id is not recorded in g_selected_view. Pass it to select_view before posting commands
// for it, since those first make the recorded view current again.
int create_view(const Document& doc) { return doc.doc->pClass->createView(doc.doc); }

void select_view(const Document& doc, int view) { select(doc.doc, view); }

void destroy_view(const Document& doc, int view) { doc.doc->pClass->destroyView(doc.doc, view); }

void post_window(const Document& doc, unsigned window_id, int action) {
    doc.doc->pClass->postWindow(doc.doc, window_id, action, nullptr);
}
// Asks the engine, so the answer can differ from g_selected_view when the engine has changed views
// by itself.
int view_of(const Document& doc) { return doc.doc->pClass->getView(doc.doc); }

vorn::Status complete_function(const Document& doc, std::string_view name) {
    auto c_name = c_string(name);
    if (!c_name) return vorn::fail(c_name.error());
    if (!LIBREOFFICEKIT_DOCUMENT_HAS(doc.doc, completeFunction))
        return vorn::fail(not_available("completeFunction"));
    doc.doc->pClass->completeFunction(doc.doc, c_name->c_str());
    return {};
}

vorn::Result<std::string> text_selection(const Document& doc) {
    char* used_mime = nullptr;
    auto text =
        take_string(doc.doc->pClass->getTextSelection(doc.doc, "text/plain;charset=utf-8", &used_mime));
    // The engine hands over a second string, the type it used, which is freed here although nobody
    // reads it. It starts as null, and freeing null does nothing.
    std::free(used_mime);
    if (!text) return vorn::fail(vorn::ErrorKind::Other, "the kernel gave no selection text");
    return *text;
}

bool set_accessibility_state(const Document& doc, int view, bool enabled) {
    return set_accessibility_of(doc.doc, view, enabled);
}

bool has_a11y_focused_paragraph(const Document& doc) { return has_a11y_of(doc.doc); }

vorn::Result<std::string> a11y_focused_paragraph(const Document& doc) {
    // This test has to come first, as a11y_of calls the member without looking at nSize.
    if (!has_a11y_of(doc.doc)) return vorn::fail(not_available("getA11yFocusedParagraph"));
    auto text = take_string(a11y_of(doc.doc));
    if (!text) return vorn::fail(vorn::ErrorKind::Other, "no focused paragraph");
    return *text;
}

}  // namespace vorn_lok::ffi

namespace vorn_lok::ffi {

namespace {

template <class Doc>
bool has_presentation_info_of(Doc* doc) {
    if constexpr (requires { doc->pClass->getPresentationInfo; }) {
        return fills(doc, offsetof(ClassOf<Doc>, getPresentationInfo));
    } else {
        return false;
    }
}

template <class Doc>
char* presentation_info_of(Doc* doc) {
    // As with a11y_of, the table's size is not looked at here; presentation_info asks
    // has_presentation_info_of first.
    if constexpr (requires { doc->pClass->getPresentationInfo; }) {
        return doc->pClass->getPresentationInfo(doc);
    } else {
        return nullptr;
    }
}

template <class Doc>
bool has_slide_renderer_of(Doc* doc) {
    if constexpr (requires { doc->pClass->postSlideshowCleanup; }) {
        return fills(doc, offsetof(ClassOf<Doc>, postSlideshowCleanup));
    } else {
        return false;
    }
}

// Creates the engine's renderer, pulls layers until it reports the end, and cleans up. The outcome
// is all or nothing: on any failure the layers gathered so far are dropped.
template <class Doc>
vorn::Result<SlideRender> render_slide_layers_of(Doc* doc, int slide, const std::string& hash, int width,
                                                 int height, std::uint64_t budget) {
    if constexpr (requires {
                      doc->pClass->createSlideRenderer;
                      doc->pClass->renderNextSlideLayer;
                      doc->pClass->postSlideshowCleanup;
                  }) {
        if (!has_slide_renderer_of(doc)) return vorn::fail(not_available("createSlideRenderer"));
        // 25.2's renderer takes no slide hash: it renders the slide by its number.
        (void)hash;
        // A negative size would become a huge number as unsigned, so it is passed as 0.
        unsigned w = width > 0 ? static_cast<unsigned>(width) : 0;
        unsigned h = height > 0 ? static_cast<unsigned>(height) : 0;
        // The sizes go in as a wish and come back as what the engine will render, so the values
        // after this call are the ones that count. When creation fails there is no renderer, and
        // the cleanup is skipped.
        if (!doc->pClass->createSlideRenderer(doc, slide, &w, &h, true, true))
            return vorn::fail(vorn::ErrorKind::Other, fmt::format("no slide renderer for slide {}", slide));
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        SlideRender out{width, height, {}};
        // Worked out from the size the engine gave back, in 64 bits: 1280 x 720 gives 3686400
        // bytes for each layer.
        std::uint64_t layer_bytes =
            static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4;
        std::uint64_t total = 0;
        // A placeholder only; each way out of the loop puts the real outcome in its place.
        vorn::Result<SlideRender> result = vorn::fail(vorn::ErrorKind::Other, "");
        while (true) {
            // Each layer gets a fresh buffer of zeros, because the one before may have been moved
            // into the result and a layer must not show pixels of an earlier one.
            std::vector<std::uint8_t> buffer(layer_bytes, 0);
            bool is_bitmap = false;
            char* message = nullptr;
            // True means that no layer is left, so this round's buffer and message are not used
            // and the gathered layers become the result.
            if (doc->pClass->renderNextSlideLayer(doc, buffer.data(), &is_bitmap, &message)) {
                result = std::move(out);
                break;
            }
            auto text = take_string(message);
            if (!text) {
                result = vorn::fail(vorn::ErrorKind::Other, "no text from the kernel");
                break;
            }
            // Pixels count only when they are kept. With a budget of 8000000 bytes, two 1280 x 720
            // bitmaps come to 7372800 plus their messages, and a third passes the limit. The test
            // follows the rendering, so one more buffer than the budget allows can exist for a
            // moment.
            total += text->size() + (is_bitmap ? layer_bytes : 0);
            if (total > budget) {
                result = vorn::fail(vorn::ErrorKind::Other,
                                    fmt::format("slide {}'s layers pass {} bytes", slide, budget));
                break;
            }
            out.layers.push_back(
                {std::move(*text), is_bitmap ? std::move(buffer) : std::vector<std::uint8_t>{}, is_bitmap});
        }
        // The loop is left by break and never by return, so that this runs after success and
        // failure alike. A new exit from the loop must keep to that.
        doc->pClass->postSlideshowCleanup(doc);
        return result;
    } else {
        (void)doc, (void)slide, (void)hash, (void)width, (void)height, (void)budget;
        return vorn::fail(not_available("createSlideRenderer"));
    }
}

}  // namespace

void post_key_event(const Document& doc, int type, int char_code, int key_code) {
    doc.doc->pClass->postKeyEvent(doc.doc, type, char_code, key_code);
}

void post_mouse_event(const Document& doc, int type, int x, int y, int count, int buttons, int modifier) {
    doc.doc->pClass->postMouseEvent(doc.doc, type, x, y, count, buttons, modifier);
}

void set_graphic_selection(const Document& doc, int type, int x, int y) {
    doc.doc->pClass->setGraphicSelection(doc.doc, type, x, y);
}

vorn::Status post_ext_text_input(const Document& doc, int type, std::string_view text) {
    auto c_text = c_string(text);
    if (!c_text) return vorn::fail(c_text.error());
    doc.doc->pClass->postWindowExtTextInputEvent(doc.doc, 0, type, c_text->c_str());
    return {};
}

// An empty answer is passed on as a text; only null becomes an error. As with posted commands, the
// view is made current again right before the query.
vorn::Result<std::string> command_values(const Document& doc, std::string_view query) {
    auto c_query = c_string(query);
    if (!c_query) return vorn::fail(c_query.error());
    reselect(doc.doc);
    auto text = take_string(doc.doc->pClass->getCommandValues(doc.doc, c_query->c_str()));
    if (!text) return vorn::fail(vorn::ErrorKind::Other, fmt::format("no values for {}", query));
    return *text;
}

int selection_type(const Document& doc) { return doc.doc->pClass->getSelectionType(doc.doc); }

vorn::Result<std::vector<ClipboardFlavour>> get_clipboard(const Document& doc,
                                                          std::span<const std::string_view> mime_types) {
    std::vector<std::string> owned;
    for (auto mime : mime_types) {
        auto c = c_string(mime);
        if (!c) return vorn::fail(c.error());
        owned.push_back(std::move(*c));
    }
    // Pointers are taken only once `owned` is complete. Taken while it grows, they could dangle,
    // since growing moves the strings and a short string's characters lie inside the string object
    // itself.
    std::vector<const char*> list;
    for (const auto& m : owned) list.push_back(m.c_str());
    // The engine gets no length for this list; the null entry ends it.
    list.push_back(nullptr);
    std::size_t count = 0;
    char** out_mimes = nullptr;
    std::size_t* out_sizes = nullptr;
    char** out_streams = nullptr;
    if (!doc.doc->pClass->getClipboard(doc.doc, list.data(), &count, &out_mimes, &out_sizes, &out_streams))
        return vorn::fail(vorn::ErrorKind::Other, "getClipboard failed");
    std::vector<ClipboardFlavour> flavours;
    for (std::size_t i = 0; i < count; ++i) {
        char* mime = out_mimes ? out_mimes[i] : nullptr;
        char* stream = out_streams ? out_streams[i] : nullptr;
        std::size_t size = out_sizes ? out_sizes[i] : 0;
        // The size is given explicitly, so data with NUL bytes, such as an image, is kept whole.
        // Flavours without content are left out, so three requested types can give two results:
        // match them by `mime`, not by position.
        if (mime && stream && size > 0)
            flavours.push_back({vorn_ipc::utf8_lossy(mime), std::string(stream, size)});
        // Freed for skipped entries too. The arrays that hold these pointers are freed after the
        // loop, once nothing reads them.
        std::free(mime);
        std::free(stream);
    }
    std::free(out_mimes);
    std::free(out_sizes);
    std::free(out_streams);
    return flavours;
}

// Only the type is checked for NUL; the data may hold any bytes because its length goes along in
// `sizes`. The three arrays have one entry each, matching the count of 1.
vorn::Status set_clipboard(const Document& doc, std::string_view mime, std::span<const std::uint8_t> data) {
    auto c_mime = c_string(mime);
    if (!c_mime) return vorn::fail(c_mime.error());
    const char* mimes[] = {c_mime->c_str()};
    const std::size_t sizes[] = {data.size()};
    const char* streams[] = {reinterpret_cast<const char*>(data.data())};
    if (!doc.doc->pClass->setClipboard(doc.doc, 1, mimes, sizes, streams))
        return vorn::fail(vorn::ErrorKind::Other, "setClipboard failed");
    return {};
}

namespace {
// The engine says only that a save failed; a destination disk with (almost) no room left is the likely
// cause, and the one the person can act on.
bool no_room_at(std::string_view url) {
    constexpr std::uint64_t kAlmostFull = 1024 * 1024;
    auto path = vorn_ipc::file_url_to_path(url);
    struct statvfs disk {};
    // The path is tested before it is read, as the URL may not name a file. The folder is asked
    // and not the file, which may not exist after a failed save. When the disk cannot be asked the
    // answer is false, and save_as reports a plain failure.
    if (!path || ::statvfs(std::filesystem::path(*path).parent_path().c_str(), &disk) != 0) return false;
    // Free blocks open to ordinary users times the block size, widened to 64 bits first. With
    // blocks of 4096 bytes, 255 free blocks count as full and 256, exactly 1048576 bytes, do not.
    return std::uint64_t(disk.f_bavail) * disk.f_frsize < kAlmostFull;
}
}  // namespace

vorn::Status save_as(const Document& doc, std::string_view url, std::string_view format,
                     std::string_view filter_options) {
    auto c_url = c_string(url);
    if (!c_url) return vorn::fail(c_url.error());
    auto c_format = c_string(format);
    if (!c_format) return vorn::fail(c_format.error());
    auto c_options = c_string(filter_options);
    if (!c_options) return vorn::fail(c_options.error());
    // The disk is asked only after the engine has failed, so a save that works on a nearly full
    // disk still counts as done.
    if (!doc.doc->pClass->saveAs(doc.doc, c_url->c_str(), c_format->c_str(), c_options->c_str()))
        return no_room_at(url) ? vorn::fail_errno(ENOSPC, fmt::format("saveAs failed for {}", url))
                               : vorn::fail(vorn::ErrorKind::Other, fmt::format("saveAs failed for {}", url));
    return {};
}

void paint_part_tile(const Document& doc, std::span<std::uint8_t> buffer, int part, int mode,
                     int canvas_width, int canvas_height, int tile_x, int tile_y, int tile_width,
                     int tile_height) {
    // The same size rule as in paint_tile, for the same reason: the engine is told the canvas size
    // but not the buffer's length.
    if (buffer.size() < static_cast<std::size_t>(canvas_width) * static_cast<std::size_t>(canvas_height) * 4)
        vorn::contract_stop("a tile buffer holds its canvas");
    doc.doc->pClass->paintPartTile(doc.doc, buffer.data(), part, mode, canvas_width, canvas_height, tile_x,
                                   tile_y, tile_width, tile_height);
}

vorn::Result<std::string> presentation_info(const Document& doc) {
    if (!has_presentation_info_of(doc.doc)) return vorn::fail(not_available("getPresentationInfo"));
    auto text = take_string(presentation_info_of(doc.doc));
    if (!text) return vorn::fail(vorn::ErrorKind::Other, "no text from the kernel");
    return *text;
}

bool has_slide_renderer(const Document& doc) { return has_slide_renderer_of(doc.doc); }

vorn::Result<SlideRender> render_slide_layers(const Document& doc, int slide, std::string_view hash,
                                              int width, int height, std::uint64_t budget) {
    // The hash is checked even though the renderer called here does not take one, so a NUL in it
    // is refused on every engine.
    auto c_hash = c_string(hash);
    if (!c_hash) return vorn::fail(c_hash.error());
    return render_slide_layers_of(doc.doc, slide, *c_hash, width, height, budget);
}

}  // namespace vorn_lok::ffi
