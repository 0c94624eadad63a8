// SPDX-License-Identifier: MIT
// The names the host gives to the filter's document property tag ids.
#ifndef SDWHOST_PROPERTY_NAMES_H
#define SDWHOST_PROPERTY_NAMES_H

#include <cstdint>
#include <string>

namespace sdwhost {

// "title", "creationAuthor", ...; "property-0xNNN" for an id without a name.
std::string PropertyName(uint32_t id);

}  // namespace sdwhost

#endif
