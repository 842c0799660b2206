#pragma once
// A flat ODF text document of `paragraphs` paragraphs of running text, for the benchmarks' long documents.
#include <string>

namespace vorn_bench {

inline std::string flat_text(int paragraphs) {
    std::string body;
    for (int i = 0; i < paragraphs; ++i) {
        body += "<text:p>Paragraph " + std::to_string(i) +
                ": the quick brown fox jumps over the lazy dog, and the dog, far from lazy, chases the fox "
                "across the field, round the barn and back to the gate where they both stop.</text:p>";
    }
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3"
 office:mimetype="application/vnd.oasis.opendocument.text"><office:body><office:text>)" +
           body + "</office:text></office:body></office:document>\n";
}

}  // namespace vorn_bench
