#include "cli/formats.h"

#include <vector>

namespace sdwcat {

namespace {

void AppendLines(std::string &out, const std::vector<std::string> &lines) {
    for (const std::string &line : lines) {
        out += line;
        out += '\n';
    }
}

}  // namespace

std::string RenderText(const sdwhost::DocumentModel &model, bool pageStyles) {
    std::string out;
    AppendLines(out, model.paragraphs);
    if (!pageStyles) return out;
    std::vector<const std::vector<std::string> *> blocks;
    if (!model.pageStyleParagraphs.empty()) blocks.push_back(&model.pageStyleParagraphs);
    for (const sdwhost::Span &span : model.spans)
        if (span.part == sdwhost::DocumentPart::PageStyles && !span.paragraphs.empty())
            blocks.push_back(&span.paragraphs);
    for (const auto *block : blocks) {
        out += '\n';
        AppendLines(out, *block);
    }
    return out;
}

}  // namespace sdwcat
