// SPDX-License-Identifier: MIT
#include "tests/support/emphasis_bodies.h"

#include <initializer_list>
#include <utility>

#include "tests/support/record_builder.h"
#include "tests/support/table_bodies.h"

namespace sdwtest {

namespace {

constexpr uint16_t kWeight = 0x100E;
constexpr uint16_t kPosture = 0x100A;
constexpr uint16_t kSoftHyphen = 0x3003;

// A character attribute over [first, end) of the run, holding value.
struct Stretch {
    uint16_t id;
    uint16_t first;
    uint16_t end;
    uint8_t value;
};

// A paragraph of style 0: its run, a group of whole-paragraph attributes
// (id and value), then its character attributes.
void AppendParagraph(RecordBuilder &b, std::string_view text,
                     std::initializer_list<std::pair<uint16_t, uint8_t>> whole,
                     std::initializer_list<Stretch> stretches) {
    b.Begin('T').Raw({0x02, 0, 0}).Run(text);
    b.Begin('S');
    for (const auto &[id, value] : whole)
        b.Begin('A')
            .ShortBlock({static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), 0, 0})
            .U8(value)
            .End();
    b.End();
    for (const Stretch &s : stretches)
        b.Begin('A')
            .ShortBlock({static_cast<uint8_t>(s.id), static_cast<uint8_t>(s.id >> 8), 0, 0,
                         static_cast<uint8_t>(s.first), static_cast<uint8_t>(s.first >> 8),
                         static_cast<uint8_t>(s.end), static_cast<uint8_t>(s.end >> 8)})
            .U8(s.value)
            .End();
    b.End();
}

}  // namespace

Bytes EmphasisBody() {
    RecordBuilder b;
    b.StreamHeader(2, kWriter5Lead);
    AppendNamePool(b, {{0x0800, "Standard"}});
    b.Begin('N').ShortBlock({0xFF, 0xFF, 0x20, 0});
    AppendParagraph(b, "Bold all", {{kWeight, 8}}, {});
    AppendParagraph(b, "one two three", {}, {{kWeight, 4, 7, 8}, {kPosture, 8, 13, 2}});
    // The paragraph's bold, turned off for "Not"; italic over a stretch
    // that a stretch setting it upright cuts.
    AppendParagraph(b, "Not bold", {{kWeight, 8}, {kPosture, 0}},
                    {{kWeight, 0, 3, 5}, {kPosture, 0, 8, 2}, {kPosture, 4, 5, 0}});
    // A soft hyphen (a placeholder, one character) and a dropped byte 255
    // before the stretch's end: offsets count delivered characters.
    AppendParagraph(b,
                    "a\xFF"
                    "b\xFF"
                    "cd",
                    {}, {{kWeight, 2, 6, 8}, {kSoftHyphen, 1, 0, 0}});
    // Values not known give nothing: oblique posture, weights 9 and 7.
    AppendParagraph(b, "unknown", {{kPosture, 1}}, {{kWeight, 0, 3, 9}, {kWeight, 3, 5, 7}});
    // A stretch past the run ends with it; one that is empty gives nothing.
    AppendParagraph(b, "short", {}, {{kPosture, 2, 900, 2}, {kWeight, 3, 3, 8}});
    b.End();
    b.EndRecord();
    return b.Build();
}

}  // namespace sdwtest
