// SPDX-License-Identifier: MIT
#include "render/json_blocks.h"

#include <algorithm>
#include <string>

#include "sdwfilter.h"

namespace sdwhost {

namespace {

void WriteParagraph(JsonWriter &json, const DocumentModel &model, uint64_t index) {
    const ParagraphKind kind = KindOfParagraph(model.paragraphKinds, index);
    json.BeginObject();
    if (kind.headingLevel != 0)
        json.Key("type").String("heading");
    else if (kind.listLevel != 0)
        json.Key("type").String("listItem");
    else
        json.Key("type").String("paragraph");
    json.Key("paragraph").Number(static_cast<int64_t>(index));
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
}

void WriteBlockList(JsonWriter &json, const DocumentModel &model, uint64_t first, uint64_t end,
                    const std::vector<size_t> &tables, const std::function<void()> *drain);

void WriteTable(JsonWriter &json, const DocumentModel &model, size_t index) {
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
            json.Key("blocks");
            WriteBlockList(json, model, cell.firstParagraph, cell.endParagraph, cell.tables,
                           nullptr);
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

void WriteBlockList(JsonWriter &json, const DocumentModel &model, uint64_t first, uint64_t end,
                    const std::vector<size_t> &tables, const std::function<void()> *drain) {
    json.BeginArray();
    ForEachBlock(model.tables, first, end, tables, [&](const Block &block) {
        if (block.kind == Block::Kind::Table)
            WriteTable(json, model, static_cast<size_t>(block.index));
        else
            WriteParagraph(json, model, block.index);
        if (drain) (*drain)();
    });
    json.EndArray();
}

}  // namespace

void WriteBlocks(JsonWriter &json, const DocumentModel &model, const std::function<void()> &drain) {
    const uint64_t paragraphs =
        std::max<uint64_t>(model.bodyParagraphCount, model.paragraphs.size());
    WriteBlockList(json, model, 0, paragraphs, TopLevelTables(model.tables), &drain);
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
