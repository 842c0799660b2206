#pragma once
// One entry of the template picker: what the list row, the detail header and the preview show of a template
// a new document can start from.
#include <QString>

#include <memory>
#include <vector>

namespace vorn_widgets::documents::templates {

struct Template {
    QString name;      // row title, detail header and the row's accessible name; searched
    QString glyph;     // short text at the start of the row
    QString category;  // a chip's value; compared exactly
    QString about;     // one line under the name; searched
    QString body;      // markdown shown in the preview
};

// The caller's list, shared with the picker and never empty there.
using Templates = std::shared_ptr<const std::vector<Template>>;

}  // namespace vorn_widgets::documents::templates
