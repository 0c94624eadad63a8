// SPDX-License-Identifier: MIT
#include "host/document_model.h"

namespace sdwhost {

const std::string *DocumentModel::Find(uint32_t id) const {
    for (const Property &property : properties)
        if (property.id == id) return &property.value;
    return nullptr;
}

}  // namespace sdwhost
