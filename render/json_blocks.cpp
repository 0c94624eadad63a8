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
// the run looked at last, or the next), without a copy. A kind is named by
// its number in kinds.kinds; a plain paragraph's is one past them.
class KindCursor {
public:
    explicit KindCursor(const ParagraphKinds &kinds) : runs_(kinds.runs), kinds_(kinds.kinds) {}

    size_t NumberAt(uint64_t index) {
        if (at_ >= runs_.size() || runs_[at_].first > index) {
            auto after = std::upper_bound(
                runs_.begin(), runs_.end(), index,
                [](uint64_t at, const ParagraphKindRun &run) { return at < run.first; });
            at_ = after == runs_.begin() ? 0 : static_cast<size_t>(after - runs_.begin()) - 1;
        }
        while (at_ + 1 < runs_.size() && runs_[at_ + 1].first <= index) ++at_;
        if (at_ < runs_.size() && runs_[at_].first <= index &&
            index - runs_[at_].first < runs_[at_].count && runs_[at_].kind < kinds_.size())
            return runs_[at_].kind;
        return kinds_.size();
    }
    const ParagraphKind &Kind(size_t number) const {
        return number < kinds_.size() ? kinds_[number] : plain_;
    }
    size_t Kinds() const { return kinds_.size() + 1; }

private:
    const std::vector<ParagraphKindRun> &runs_;
    const std::vector<ParagraphKind> &kinds_;
    size_t at_ = 0;
    const ParagraphKind plain_{};
};

// A paragraph's object as written, cut around its number (from its '{' on,
// without the separator before it): another paragraph of the same kind in
// the same state of the writer is the same bytes around its own number.
// Where the two parts lie in ParagraphObjects' bytes.
struct ParagraphBytes {
    size_t head, headSize, tail, tailSize;
};

// The paragraphs' objects written so far, by their kind and the depth of
// the tables they stand in (the indented layout indents by it), their bytes
// kept in one text. A kind with emphasis stretches is mostly one
// paragraph's own, so only the last such is kept, over the one before.
class ParagraphObjects {
public:
    explicit ParagraphObjects(size_t kinds) : kinds_(kinds) {
        kept_.reserve(16);  // a short document's, at once
        bytes_.reserve(1024);
    }

    // The bytes kept for kind at depth as head and tail; false if none.
    bool Find(size_t kind, size_t depth, bool stretches, std::string_view &head,
              std::string_view &tail) const {
        const ParagraphBytes *kept = nullptr;
        const std::string *bytes = &bytes_;
        if (stretches) {
            if (recentKind_ != kind || recentDepth_ != depth) return false;
            kept = &recentPlace_;
            bytes = &recent_;
        } else {
            if (depth >= slots_.size() || slots_[depth].empty() || slots_[depth][kind] == 0)
                return false;
            kept = &kept_[slots_[depth][kind] - 1];
        }
        head = std::string_view(*bytes).substr(kept->head, kept->headSize);
        tail = std::string_view(*bytes).substr(kept->tail, kept->tailSize);
        return true;
    }
    void Keep(size_t kind, size_t depth, bool stretches, std::string_view head,
              std::string_view tail) {
        if (stretches) {
            recentKind_ = kind;
            recentDepth_ = depth;
            recent_.assign(head).append(tail);
            recentPlace_ = {0, head.size(), head.size(), tail.size()};
            return;
        }
        if (depth >= slots_.size()) slots_.resize(depth + 1);
        if (slots_[depth].empty()) slots_[depth].resize(kinds_);
        kept_.push_back({bytes_.size(), head.size(), bytes_.size() + head.size(), tail.size()});
        bytes_.append(head).append(tail);
        slots_[depth][kind] = static_cast<uint32_t>(kept_.size());
    }

private:
    size_t kinds_;
    std::vector<std::vector<uint32_t>> slots_;  // [depth][kind]: 1 + the index in kept_, or 0
    std::vector<ParagraphBytes> kept_;
    std::string bytes_;
    size_t recentKind_ = SIZE_MAX;
    size_t recentDepth_ = 0;
    ParagraphBytes recentPlace_{};
    std::string recent_;
};

// Room for a paragraph's emphasis runs, kept from one paragraph to the next.
struct RunsRoom {
    std::vector<EmphasisRun> runs;
    std::vector<uint64_t> points;
};

// The paragraph's block; returns where its number's bytes begin and end in
// json.Written().
std::pair<size_t, size_t> WriteParagraphObject(JsonWriter &json, const DocumentModel &model,
                                               const ParagraphKind &kind, uint64_t index,
                                               RunsRoom &room);

// The body's blocks, each paragraph's object written once for its kind
// and depth and repeated after that.
struct BlockWriter {
    JsonWriter &json;
    const DocumentModel &model;
    KindCursor kinds;
    ParagraphObjects objects;
    RunsRoom room;

    void Paragraph(uint64_t index, size_t depth) {
        const size_t number = kinds.NumberAt(index);
        const ParagraphKind &kind = kinds.Kind(number);
        const bool stretches = !kind.stretches.empty();
        std::string_view head, tail;
        if (objects.Find(number, depth, stretches, head, tail)) {
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
            json.WrittenValue(head).Raw({digits, static_cast<size_t>(end - digits)}).Raw(tail);
            return;
        }
        const size_t from = json.Pending();
        const auto [numberFrom, numberEnd] = WriteParagraphObject(json, model, kind, index, room);
        const std::string_view written = json.Written();
        const size_t begin = written.find('{', from);  // past the separator
        objects.Keep(number, depth, stretches, written.substr(begin, numberFrom - begin),
                     written.substr(numberEnd));
    }

    void Table(size_t index, size_t depth);

    void List(uint64_t first, uint64_t end, const std::vector<size_t> &tables, size_t depth,
              const std::function<void()> *drain) {
        json.BeginArray();
        ForEachBlock(model.tables, first, end, tables, [&](const Block &block) {
            if (block.kind == Block::Kind::Table)
                Table(static_cast<size_t>(block.index), depth);
            else
                Paragraph(block.index, depth);
            if (drain) (*drain)();
        });
        json.EndArray();
    }
};

std::pair<size_t, size_t> WriteParagraphObject(JsonWriter &json, const DocumentModel &model,
                                               const ParagraphKind &kind, uint64_t index,
                                               RunsRoom &room) {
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
    EmphasisRunsOf(kind, room.runs, room.points);
    const std::vector<EmphasisRun> &runs = room.runs;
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

void BlockWriter::Table(size_t index, size_t depth) {
    const sdwhost::Table &table = model.tables[index];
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
            List(cell.firstParagraph, cell.endParagraph, cell.tables, depth + 1, nullptr);
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

}  // namespace

void WriteParagraphBlock(JsonWriter &json, const DocumentModel &model, const ParagraphKind &kind,
                         uint64_t index) {
    RunsRoom room;
    WriteParagraphObject(json, model, kind, index, room);
}

void WriteBlocks(JsonWriter &json, const DocumentModel &model, const std::function<void()> &drain) {
    const uint64_t paragraphs =
        std::max<uint64_t>(model.bodyParagraphCount, model.paragraphs.size());
    KindCursor kinds(model.paragraphKinds);
    BlockWriter writer{json, model, kinds, ParagraphObjects(kinds.Kinds()), {}};
    writer.List(0, paragraphs, TopLevelTables(model.tables), 0, &drain);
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
