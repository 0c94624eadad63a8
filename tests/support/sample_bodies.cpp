#include "tests/support/sample_bodies.h"

#include "tests/support/property_builder.h"
#include "tests/support/record_builder.h"

namespace sdwtest {

Bytes EveryRecordKindBody(std::string_view lead) {
    RecordBuilder b;
    b.StreamHeader(2, lead);
    b.Raw(BuildStatisticsRecord({.pages = 2, .words = 12, .characters = 70}));
    b.Begin('P').ShortBlock({1, 2}).Text("First paragraph\twith a tab\nand a line");
    b.BeginAttribute(kTypedAttributeId).U16(10).U32(0).U16(0).Run("a").Run("b").End();
    b.BeginAttribute(0x1234).CountedBytes(5).End();
    b.End();
    b.Text("again").Repeat(2);
    b.Begin('I').CountedBytes(2).CountedBytes(1).Raw({0, 0, 0});
    b.Begin('N').ShortBlock({}).Text("in a region").End();
    b.U16(3).Raw({1, 2, 3});
    b.End();
    b.BeginAttribute(kReferenceAttributeId).U16(0).CountedBytes(2);
    b.Begin('N').ShortBlock({}).Text("footnote").End();
    b.U16(0).U8(1);
    b.End();
    b.BeginAttribute(kTransparentAttributeId).Text("inside").End();
    b.BeginAttribute(kObjectAttribute14Id).U8(0).Text("framed").End();
    b.Begin('S').Begin('E').ShortBlock({}).Text("grouped").End().End();
    b.Begin('r').ShortBlock({}).CountedBytes(3).Text("in r").End();
    b.Begin('X').Raw({9, 9, 9}).End();
    b.Text("last");
    b.EndRecord();
    return b.Build();
}

}  // namespace sdwtest
