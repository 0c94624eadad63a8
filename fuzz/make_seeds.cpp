// Writes starting inputs for the fuzz target into the folder named on the
// command line: well-formed documents that use every record kind, in the
// target's input form (a control byte, then four length-prefixed streams).
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/property_builder.h"
#include "tests/support/record_builder.h"

namespace {

using sdwtest::Bytes;
using sdwtest::RecordBuilder;

void AppendStream(Bytes &out, const Bytes &stream) {
    out.push_back(static_cast<uint8_t>(stream.size() & 0xFF));
    out.push_back(static_cast<uint8_t>(stream.size() >> 8));
    out.insert(out.end(), stream.begin(), stream.end());
}

Bytes FuzzInput(uint8_t control, const Bytes &body, const Bytes &pageStyles, const Bytes &info,
                const Bytes &versions, Bytes answers) {
    Bytes out{control};
    AppendStream(out, body);
    AppendStream(out, pageStyles);
    AppendStream(out, info);
    AppendStream(out, versions);
    out.insert(out.end(), answers.begin(), answers.end());
    return out;
}

Bytes EveryRecordKind() {
    RecordBuilder b;
    b.StreamHeader(2);
    Bytes stats = sdwtest::BuildStatisticsRecord({});
    b.Raw(stats);
    b.Begin('P').ShortBlock({1, 2}).Text("First paragraph\twith a tab\nand a line");
    b.BeginAttribute(sdwtest::kTypedAttributeId).U16(10).U32(0).U16(0).Run("a").Run("b").End();
    b.BeginAttribute(0x1234).CountedBytes(5).End();
    b.End();
    b.Text("again").Repeat(2);
    b.Begin('I').CountedBytes(2).CountedBytes(1).Raw({0, 0, 0});
    b.Begin('N').ShortBlock({}).Text("in a region").End();
    b.U16(3).Raw({1, 2, 3});
    b.End();
    b.BeginAttribute(sdwtest::kReferenceAttributeId).U16(0).CountedBytes(2);
    b.Begin('N').ShortBlock({}).Text("footnote").End();
    b.U16(0).U8(1);
    b.End();
    b.BeginAttribute(sdwtest::kTransparentAttributeId).Text("inside").End();
    b.Begin('S').Begin('E').ShortBlock({}).Text("grouped").End().End();
    b.Begin('X').Raw({9, 9, 9}).End();
    b.EndRecord();
    return b.Build();
}

Bytes PageStyles() {
    RecordBuilder b;
    b.StreamHeader();
    b.BeginAttribute(sdwtest::kObjectAttribute14Id).U8(0).Text("Header text").End();
    b.BeginAttribute(sdwtest::kObjectAttribute22Id).U8(0).Text("Footer text").End();
    b.EndRecord();
    return b.Build();
}

void Write(const std::string &folder, const char *name, const Bytes &bytes) {
    std::ofstream file(folder + "/" + name, std::ios::binary);
    file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 2;
    }
    const Bytes body = EveryRecordKind();
    const Bytes pages = PageStyles();
    const Bytes info = sdwtest::BuildDocumentInfo({});
    sdwtest::VersionListFields versions;
    versions.entries = {sdwtest::VersionEntry{}, sdwtest::VersionEntry{}};
    const Bytes list = sdwtest::BuildVersionList(versions);
    Write(argv[1], "seed-whole", FuzzInput(0x01, body, pages, info, list, {}));
    Write(argv[1], "seed-stopping", FuzzInput(0x25, body, pages, info, list, {0xFF, 0x55}));
    Write(argv[1], "seed-short-reads", FuzzInput(0x1C, body, pages, info, list, {0x0F}));
    return 0;
}
