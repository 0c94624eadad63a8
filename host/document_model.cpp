// SPDX-License-Identifier: MIT
#include "host/document_model.h"

namespace sdwhost {

const std::string *DocumentModel::Find(uint32_t id) const {
    for (const Property &property : properties)
        if (property.id == id) return &property.value;
    return nullptr;
}

}  // namespace sdwhost

namespace sdwhost {

void PreciseStamp::SetOffset(int32_t minutes) {
    offsetMinutes = minutes;
    const int32_t size = minutes < 0 ? -minutes : minutes;
    zoned = local + (minutes < 0 ? "-" : "+");
    const int32_t parts[2] = {size / 60, size % 60};
    for (int i = 0; i < 2; ++i) {
        zoned += static_cast<char>('0' + parts[i] / 10 % 10);
        zoned += static_cast<char>('0' + parts[i] % 10);
        if (i == 0) zoned += ':';
    }
}

}  // namespace sdwhost
