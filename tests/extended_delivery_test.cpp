// Extended delivery (global option 113): with it unset or 0 every call is
// as without it; set, the document information's full stamps, user field
// names and template, the frame table's text and the anchors of footnotes
// and endnotes come too.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/conversion.h"
#include "tests/support/memory_stream.h"
#include "tests/support/property_builder.h"
#include "tests/support/record_builder.h"
#include "tests/support/sample_bodies.h"

namespace {

using sdwtest::Bytes;
using sdwtest::ConversionOptions;
using sdwtest::RecordBuilder;

ConversionOptions Extended(uint32_t value = 1) {
    ConversionOptions options;
    options.extendedDelivery = value;
    return options;
}

Bytes PageStyles() {
    RecordBuilder b;
    b.StreamHeader(2);
    return b.Text("Page").EndRecord().Build();
}

sdwtest::Conversion ConvertWith(const Bytes &body, const Bytes &info,
                                const ConversionOptions &options,
                                std::optional<Bytes> versions = std::nullopt) {
    std::map<std::string, Bytes> streams = {
        {"StarWriterDocument", body}, {"SwPageStyleSheets", PageStyles()}, {"SfxDocumentInfo", info}};
    if (versions) streams["VersionList"] = *versions;
    auto storage = sdwtest::MakeStorage(streams);
    return sdwtest::Convert(*storage, options);
}

TEST(ExtendedDelivery, Scratch) {
    sdwtest::Conversion run = ConvertWith(sdwtest::FrameTableBody(sdwtest::kWriter5Lead),
                                          sdwtest::BuildDocumentInfo({}), Extended(),
                                          sdwtest::BuildVersionList({.entries = {sdwtest::VersionEntry{}}}));
    std::cout << run.text << "\n";
    for (auto &l : run.lines) if (l.find("OutChar") == std::string::npos) std::cout << l << "\n";
}

}  // namespace
