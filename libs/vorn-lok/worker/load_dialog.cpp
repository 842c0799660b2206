#include "vorn-lok/worker/load_dialog.hpp"

#include <nlohmann/json.hpp>

namespace vorn_lok::worker {

namespace {

// The first text a message box or dialog shows, depth first.
std::string first_text(const nlohmann::json& node) {
    if (!node.is_object()) return {};
    std::string type = node.value("type", "");
    if ((type == "multilineedit" || type == "fixedtext") && node.contains("text") &&
        node["text"].is_string()) {
        std::string text = node["text"];
        if (!text.empty()) return text;
    }
    if (auto children = node.find("children"); children != node.end() && children->is_array())
        for (const auto& child : *children)
            if (std::string text = first_text(child); !text.empty()) return text;
    return {};
}

}  // namespace

std::optional<DialogAnswer> choose_dialog_answer(std::string_view payload) {
    auto dialog = nlohmann::json::parse(payload, nullptr, false);
    if (!dialog.is_object()) return std::nullopt;
    // Updates and closes carry "action"; only the record that opens a dialog lists its buttons.
    auto responses = dialog.find("responses");
    if (dialog.contains("action") || responses == dialog.end() || !responses->is_array() ||
        responses->empty())
        return std::nullopt;
    // The record names the window twice: an empty widget id first, the window's number last, which is the
    // member the parser keeps.
    auto window = dialog.find("id");
    if (window == dialog.end() || !window->is_number_unsigned()) return std::nullopt;

    bool message_box = dialog.value("type", "") == "messagebox";
    const nlohmann::json* chosen = nullptr;
    auto find_button = [&](std::string_view id) {
        for (const auto& r : *responses)
            if (r.is_object() && r.value("id", "") == id && r.contains("response") &&
                r["response"].is_number_integer())
                return &r;
        return static_cast<const nlohmann::json*>(nullptr);
    };
    if (!message_box) chosen = find_button("ok");
    for (std::string_view id : {"no", "cancel", "close"})
        if (!chosen) chosen = find_button(id);
    if (!chosen && responses->size() == 1 && (*responses)[0].is_object() &&
        (*responses)[0].contains("response") && (*responses)[0]["response"].is_number_integer())
        chosen = &(*responses)[0];
    if (!chosen) return std::nullopt;
    return DialogAnswer{window->get<std::uint64_t>(), (*chosen)["response"].get<int>(),
                        chosen->value("id", ""), first_text(dialog)};
}

std::string dialog_response_event(const DialogAnswer& answer) {
    return nlohmann::json{{"id", "__DIALOG__"},
                          {"cmd", "response"},
                          {"data", std::to_string(answer.response)},
                          {"type", "dialog"}}
        .dump();
}

}  // namespace vorn_lok::worker
