// SPDX-License-Identifier: MIT
#include "render/json_blocks.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <utility>

#include "sdwfilter.h"

namespace sdwhost {

namespace {

// The paragraphs' kinds, looked up in the order the blocks come (mostly in
// the run looked at last, or the next), without a copy.
class KindCursor {
public:
    explicit KindCursor(const ParagraphKinds &kinds) : runs_(kinds.runs), kinds_(kinds.kinds) {}

    const ParagraphKind &At(uint64_t index) {
        if (at_ >= runs_.size() || runs_[at_].first > index) {
            auto after = std::upper_bound(
                runs_.begin(), runs_.end(), index,
                [](uint64_t at, const ParagraphKindRun &run) { return at < run.first; });
            at_ = after == runs_.begin() ? 0 : static_cast<size_t>(after - runs_.begin()) - 1;
        }
        while (at_ + 1 < runs_.size() && runs_[at_ + 1].first <= index) ++at_;
        if (at_ < runs_.size() && runs_[at_].first <= index &&
            index - runs_[at_].first < runs_[at_].count)
            return kinds_[runs_[at_].kind];
        return plain_;
    }

private:
    const std::vector<ParagraphKindRun> &runs_;
    const std::vector<ParagraphKind> &kinds_;
    size_t at_ = 0;
    const ParagraphKind plain_{};
};

// A paragraph's object as written last in a list of blocks, cut around its
// number: the next paragraph of the same kind in the same list (the writer
// then in the same state) is the same bytes around its own number.
struct ParagraphBytes {
    const ParagraphKind *kind = nullptr;
    std::string head;
    std::string tail;
};

// The paragraph's block; returns where its number's bytes begin and end in
// json.Written().
std::pair<size_t, size_t> WriteParagraphObject(JsonWriter &json, const DocumentModel &model,
                                               const ParagraphKind &kind, uint64_t index);

void WriteParagraph(JsonWriter &json, const DocumentModel &model, KindCursor &kinds, uint64_t index,
                    ParagraphBytes *last) {
    const ParagraphKind &kind = kinds.At(index);
    if (last && last->kind == &kind) {
        char number[24];
        const auto end = std::to_chars(number, number + sizeof number, index).ptr;
        json.Raw(last->head).Raw({number, static_cast<size_t>(end - number)}).Raw(last->tail);
        return;
    }
    const size_t from = json.Pending();
    const auto [numberFrom, numberEnd] = WriteParagraphObject(json, model, kind, index);
    if (!last) return;
    const std::string_view written = json.Written();
    last->kind = &kind;
    last->head.assign(written.substr(from, numberFrom - from));
    last->tail.assign(written.substr(numberEnd));
}

void WriteBlockList(JsonWriter &json, const DocumentModel &model, KindCursor &kinds, uint64_t first,
                    uint64_t end, const std::vector<size_t> &tables,
                    const std::function<void()> *drain);

std::pair<size_t, size_t> WriteParagraphObject(JsonWriter &json, const DocumentModel &model,
                                               const ParagraphKind &kind, uint64_t index) {
    json.BeginObject();
    if (kind.headingLevel != 0)
        json.Key("type").String("heading");
    else if (kind.listLevel != 0)
        json.Key("type").String("listItem");
    else
        json.Key("type").String("paragraph");
    json.Key("paragraph");
    const size_t numberFrom = json.Pending();
    json.Number(static_cast<int64_t>(index));
    const size_t numberEnd = json.Pending();
    json.Key("style");
    if (kind.style && *kind.style < model.styleNames.size())
        json.String(model.styleNames[*kind.style]);
    else
        json.Null();
    if (kind.headingLevel != 0) json.Key("level").Number(kind.headingLevel);
    if (kind.headingLevel == 0 && kind.listLevel != 0) {
        json.Key("level").Number(kind.listLevel);
        json.Key("list").Number(kind.listId);
        if (kind.listKind == VW_LIST_NUMBERED) json.Key("kind").String("numbered");
        if (kind.listKind == VW_LIST_BULLETED) json.Key("kind").String("bulleted");
        if (kind.listNumber != 0) json.Key("number").Number(kind.listNumber);
        if (kind.listFormat != 0) json.Key("format").String(std::string(1, kind.listFormat));
        if (kind.listLabel != 0) json.Key("label").String(model.ListLabelOf(kind.listLabel));
    }
    if (const char *name = BreakName(kind.breakBefore)) json.Key("breakBefore").String(name);
    const std::vector<EmphasisRun> runs = EmphasisRunsOf(kind);
    if (!runs.empty()) {
        json.Key("runs").BeginArray();
        for (const EmphasisRun &run : runs) {
            json.BeginObject();
            json.Key("start").Number(static_cast<int64_t>(run.first));
            json.Key("end").Number(static_cast<int64_t>(run.end));
            if ((run.emphasis & kEmphasisBold) != 0) json.Key("bold").Bool(true);
            if ((run.emphasis & kEmphasisItalic) != 0) json.Key("italic").Bool(true);
            if ((run.emphasis & kEmphasisUnderline) != 0) json.Key("underline").Bool(true);
            json.EndObject();
        }
        json.EndArray();
    }
    json.EndObject();
    return {numberFrom, numberEnd};
}

}  // namespace

void WriteParagraphBlock(JsonWriter &json, const DocumentModel &model, const ParagraphKind &kind,
                         uint64_t index) {
    WriteParagraphObject(json, model, kind, index);
}

namespace {

void WriteTable(JsonWriter &json, const DocumentModel &model, KindCursor &kinds, size_t index) {
    const Table &table = model.tables[index];
    json.BeginObject();
    json.Key("type").String("table");
    json.Key("level").Number(table.level);
    json.Key("rows").BeginArray();
    for (const TableRow &row : table.rows) {
        json.BeginObject();
        json.Key("cells").BeginArray();
        for (const TableCell &cell : row.cells) {
            json.BeginObject();
            json.Key("column").Number(cell.column);
            if (cell.columns > 1) json.Key("columns").Number(cell.columns);
            json.Key("blocks");
            WriteBlockList(json, model, kinds, cell.firstParagraph, cell.endParagraph, cell.tables,
                           nullptr);
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

void WriteBlockList(JsonWriter &json, const DocumentModel &model, KindCursor &kinds, uint64_t first,
                    uint64_t end, const std::vector<size_t> &tables,
                    const std::function<void()> *drain) {
    json.BeginArray();
    // The first block has no comma before it, so the bytes of paragraphs
    // are kept from the second on.
    bool firstBlock = true;
    ParagraphBytes last;
    ForEachBlock(model.tables, first, end, tables, [&](const Block &block) {
        if (block.kind == Block::Kind::Table)
            WriteTable(json, model, kinds, static_cast<size_t>(block.index));
        else
            WriteParagraph(json, model, kinds, block.index, firstBlock ? nullptr : &last);
        firstBlock = false;
        if (drain) (*drain)();
    });
    json.EndArray();
}

}  // namespace

void WriteBlocks(JsonWriter &json, const DocumentModel &model, const std::function<void()> &drain) {
    const uint64_t paragraphs =
        std::max<uint64_t>(model.bodyParagraphCount, model.paragraphs.size());
    KindCursor kinds(model.paragraphKinds);
    WriteBlockList(json, model, kinds, 0, paragraphs, TopLevelTables(model.tables), &drain);
}

void WriteSections(JsonWriter &json, const DocumentModel &model) {
    json.BeginArray();
    for (const Section &section : model.sections) {
        json.BeginObject();
        json.Key("name").String(section.name);
        json.Key("level").Number(section.level);
        json.Key("firstParagraph").Number(static_cast<int64_t>(section.firstParagraph));
        json.Key("endParagraph").Number(static_cast<int64_t>(section.endParagraph));
        json.EndObject();
    }
    json.EndArray();
}

}  // namespace sdwhost
