#pragma once
// The toast that announces an output file written for the user, with an "Open" action that opens the file
// outside the app: in the suite's PDF app for a PDF when that app is installed, else with the desktop's
// default application.
#include <QPointer>
#include <QString>

#include <filesystem>

#include "vorn-base/error.hpp"

namespace vorn_ui::shell::root {

class Root;

// Whether the output goes to the PDF app: its extension is "pdf" in any ASCII case and the app is installed.
bool opens_in_pdf_app(const std::filesystem::path& output, bool pdf_app_installed);

void show_toast(Root& root, const QString& message, int kind, const std::filesystem::path& output);
// Opens the output on a background thread; a failure is logged and shown on the root while it lives.
void open_output_task(std::filesystem::path output, QPointer<Root> root);

}  // namespace vorn_ui::shell::root
