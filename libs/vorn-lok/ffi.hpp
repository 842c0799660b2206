#pragma once
// The worker's binding to LibreOfficeKit: loads libmergedlo.so from the engine's program folder, calls the
// office's and each document's function tables, turns texts into C strings (refusing NUL bytes) and the
// engine's strings into owned texts, and its failures into error values. Nothing else in the worker calls
// the engine directly.
//
// The tables come from the installed header. Functions that the installed engine lacks are found absent by
// the class table's nSize (or, when the installed header does not even declare them, at compile time); the
// wrappers then answer "not available" instead of calling through a missing slot.
#include <LibreOfficeKit/LibreOfficeKit.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-base/error.hpp"

namespace vorn_lok::ffi {

inline constexpr std::string_view kTarget = "vorn_lok::ffi";

// The error for an engine function that this LibreOffice does not have.
vorn::Error not_available(std::string_view function);

// The office instance and the library it came from. The library stays loaded for the life of the process.
struct Office {
    LibreOfficeKit* kit = nullptr;
    void* library = nullptr;
};

// A loaded document and the view the engine reported right after loading.
struct Document {
    LibreOfficeKitDocument* doc = nullptr;
    int view = 0;
};

// Loads the library and the office for the given program folder and profile URL, and turns on document
// passwords through the office callback, part numbers in invalidations and no tiled annotations.
vorn::Result<Office> load_office(std::string_view install_path, std::string_view profile_url);
// Destroys the office ("lok: destroyed").
void destroy_office(Office& office);

// ---- office functions ----
vorn::Result<Document> load_with_options(const Office& office, std::string_view url,
                                         std::string_view options);
std::string version_info(const Office& office);
void register_office_callback(const Office& office, LibreOfficeKitCallback callback);
// Answers the engine's password question for `url`; none gives the load up.
void set_document_password(const Office& office, std::string_view url,
                           const std::optional<std::string>& password);
vorn::Status set_option(const Office& office, std::string_view name, std::string_view value);
// Sends a dialog event (JSON) to the engine's dialog window `window`.
vorn::Status send_dialog_event(const Office& office, std::uint64_t window, std::string_view event);
// Whether the engine joined its threads; none when this engine has no joinThreads.
std::optional<bool> join_threads(const Office& office);
// Registers the any-input callback; false when this engine has no registerAnyInputCallback.
bool register_any_input_callback(const Office& office, bool (*callback)(void*), void* data);
// Hands the calling thread to the engine's main loop, which calls `poll` for outside events and `wake` to
// end a poll's wait; returns when the loop ends, at once when this engine has no runLoop.
void run_loop(const Office& office, LibreOfficeKitPollCallback poll, LibreOfficeKitWakeCallback wake,
              void* data);

// ---- document functions; the caller has selected the document's view ----
void destroy_document(Document& doc);
int document_type(const Document& doc);
int parts(const Document& doc);
int part(const Document& doc);
void set_part(const Document& doc, int part);
vorn::Result<std::string> part_name(const Document& doc, int part);
vorn::Result<std::string> part_info(const Document& doc, int part);
// The page rectangles text; empty when the engine gives none.
std::string part_page_rectangles(const Document& doc);
// Fills canvas_width x canvas_height x 4 bytes of `buffer` (blue, green, red, alpha).
void paint_tile(const Document& doc, std::span<std::uint8_t> buffer, int canvas_width, int canvas_height,
                int tile_x, int tile_y, int tile_width, int tile_height);
struct DocumentSize {
    std::int64_t width = 0;  // twips
    std::int64_t height = 0;
};
DocumentSize document_size(const Document& doc);
void initialize_for_rendering(const Document& doc);
// Initialises the current view again with view options as JSON (the view's author goes this way).
vorn::Status initialize_for_rendering_with(const Document& doc, std::string_view arguments);
// A null callback unregisters.
void register_document_callback(const Document& doc, LibreOfficeKitCallback callback, void* data);
vorn::Status post_uno_command(const Document& doc, std::string_view command,
                              const std::optional<std::string>& arguments, bool notify_when_finished);
void set_client_zoom(const Document& doc, int tile_pixel_width, int tile_pixel_height, int tile_twip_width,
                     int tile_twip_height);
void set_client_visible_area(const Document& doc, int x, int y, int width, int height);
void set_view(const Document& doc);
// Opens another view of the document and selects it; gives the new view's id.
int create_view(const Document& doc);
// Selects one of the document's views by id.
void select_view(const Document& doc, int view);
void destroy_view(const Document& doc, int view);
// Acts on one of the document's windows with no data; LOK_WINDOW_CLOSE closes a dialog. Needs no view.
void post_window(const Document& doc, unsigned window_id, int action);
int view_of(const Document& doc);
vorn::Status complete_function(const Document& doc, std::string_view name);
vorn::Result<std::string> text_selection(const Document& doc);
// False when this engine has no setAccessibilityState.
bool set_accessibility_state(const Document& doc, int view, bool enabled);
// The focused paragraph; "no focused paragraph" when the engine gives none, `not_available` when it has no
// getA11yFocusedParagraph.
vorn::Result<std::string> a11y_focused_paragraph(const Document& doc);
bool has_a11y_focused_paragraph(const Document& doc);

// An owned text from an engine string, invalid UTF-8 replaced; the engine's string is freed. None for null.
std::optional<std::string> take_string(char* text);

// ---- input, commands, clipboard, save and pixels; the caller has selected the document's view ----
void post_key_event(const Document& doc, int type, int char_code, int key_code);
void post_mouse_event(const Document& doc, int type, int x, int y, int count, int buttons, int modifier);
void set_graphic_selection(const Document& doc, int type, int x, int y);
// Text input into the document's window (window 0).
vorn::Status post_ext_text_input(const Document& doc, int type, std::string_view text);
// The command values text of a query; "no values for {}" when the engine answers none.
vorn::Result<std::string> command_values(const Document& doc, std::string_view query);
int selection_type(const Document& doc);
struct ClipboardFlavour {
    std::string mime;
    std::string data;
};
// The flavours that came back with content, in the engine's order; "getClipboard failed".
vorn::Result<std::vector<ClipboardFlavour>> get_clipboard(const Document& doc,
                                                          std::span<const std::string_view> mime_types);
// Puts one flavour on the view's clipboard; "setClipboard failed".
vorn::Status set_clipboard(const Document& doc, std::string_view mime, std::span<const std::uint8_t> data);
// "saveAs failed for {}" naming the URL; with "No space left on device" when its folder's disk is full.
vorn::Status save_as(const Document& doc, std::string_view url, std::string_view format,
                     std::string_view filter_options);
void paint_part_tile(const Document& doc, std::span<std::uint8_t> buffer, int part, int mode,
                     int canvas_width, int canvas_height, int tile_x, int tile_y, int tile_width,
                     int tile_height);
// The slides' JSON; `not_available` when this engine has no getPresentationInfo.
vorn::Result<std::string> presentation_info(const Document& doc);

struct SlideLayerOut {
    std::string message;
    std::vector<std::uint8_t> pixels;  // bitmap layers only
    bool bitmap = false;
};
struct SlideRender {
    int width = 0;
    int height = 0;
    std::vector<SlideLayerOut> layers;
};
// Whether this engine has the slide renderer that render_slide_layers needs.
bool has_slide_renderer(const Document& doc);
// Renders a slide layer by layer within `budget` bytes of messages and kept pixels; `not_available` when
// this engine has no slide renderer.
vorn::Result<SlideRender> render_slide_layers(const Document& doc, int slide, std::string_view hash,
                                              int width, int height, std::uint64_t budget);

}  // namespace vorn_lok::ffi
