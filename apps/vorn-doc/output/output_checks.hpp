#pragma once
// What the output tests share: the fake Print portal's configuration and the PDF read back with
// poppler's tools.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <string>

namespace vorn_doc::output::testing {

// The stdout of a shell command.
inline std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// The page count pdfinfo reads, -1 when it reads none.
inline int pdf_pages(const std::filesystem::path& pdf) {
    const std::string info = run("pdfinfo '" + pdf.string() + "' 2>&1");
    const auto at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

inline std::string pdf_text(const std::filesystem::path& pdf) {
    return run("pdftotext '" + pdf.string() + "' - 2>&1");
}

// A portal whose dialog asks for `copies` on Letter paper and saves what it prints as received.pdf in the
// folder; the configuration file's path.
inline QString portal_config(const std::filesystem::path& folder, int copies) {
    QJsonObject config{
        {"record", QString::fromStdString((folder / "record.jsonl").string())},
        {"pdf", QString::fromStdString((folder / "received.pdf").string())},
        {"prepare",
         QJsonObject{
             {"response", 0},
             {"token", QJsonArray{"u", 7}},
             {"settings", QJsonObject{{"n-copies", QString::number(copies)}}},
             {"page_setup", QJsonObject{{"Width", 215.9}, {"Height", 279.4}, {"Orientation", "portrait"}}}}},
        {"print", QJsonObject{{"response", 0}}}};
    const QString path = QString::fromStdString((folder / "portal.json").string());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(QJsonDocument(config).toJson());
    return path;
}

}  // namespace vorn_doc::output::testing
