// A settings file as another process or an editor may have left it: the reader takes it or refuses it
// with its error; what it takes reads back the same from its written form, and the shared record, the
// window place and the panel widths parse or refuse without a fault.
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "fuzz.hpp"
#include "vorn-platform/settings.hpp"
#include "vorn-ui/settings/frame.hpp"
#include "vorn-ui/settings/panels.hpp"

namespace settings = vorn_platform::settings;

VORN_FUZZ_TARGET {
    static const int fd = ::memfd_create("settings.json", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;

    auto object = settings::read_settings_object(path);
    if (!object) return 0;
    std::string written = settings::written_form(*object);
    auto back = settings::Json::parse(written, nullptr, false);
    vorn_fuzz::check(!back.is_discarded() && back == *object,
                     "a settings object changes through its written form");
    (void)settings::compact(*object);
    (void)settings::parse_shared_settings(*object);
    if (auto it = object->find("window"); it != object->end()) {
        auto place = vorn_ui::settings::frame::parse_window_place(*it);
        if (place) {
            auto again = vorn_ui::settings::frame::parse_window_place(
                vorn_ui::settings::frame::window_place_json(*place));
            vorn_fuzz::check(again && *again == *place, "a window place changes through its JSON");
        }
    }
    if (auto it = object->find("panels"); it != object->end())
        (void)vorn_ui::settings::panels::parse_panels(*it);
    return 0;
}
