// SPDX-License-Identifier: MIT
#include "host/property_names.h"

#include <cstdio>

#include "sdwfilter.h"

namespace sdwhost {

// Maps a property's tag id to the name the host shows for it, through one switch without any
// state, so that each id gives the same text every time. Ids not listed are not an error: they get
// a name made from their number, which keeps them apart from one another.
std::string PropertyName(uint32_t id) {
    switch (id) {
        case VW_PROP_TITLE:
            return "title";
        case VW_PROP_SUBJECT:
            return "subject";
        case VW_PROP_COMMENT:
            return "comment";
        case VW_PROP_KEYWORDS:
            return "keywords";
        case VW_PROP_CREATION_AUTHOR:
            return "creationAuthor";
        case VW_PROP_CREATION_DATE:
            return "creationDate";
        case VW_PROP_CHANGE_AUTHOR:
            return "changeAuthor";
        case VW_PROP_CHANGE_DATE:
            return "changeDate";
        case VW_PROP_PRINT_DATE:
            return "printDate";
        case VW_PROP_USER_FIELD:
            return "userField";
        case VW_PROP_EDITING_TIME:
            return "editingTime";
        case VW_PROP_REVISION:
            return "revision";
        case VW_PROP_PAGES:
            return "pages";
        case VW_PROP_WORDS:
            return "words";
        case VW_PROP_CHARACTERS:
            return "characters";
        case VW_PROP_VERSION_TEXT:
            return "versionText";
        case VW_PROP_VERSION_COMMENT:
            return "versionComment";
        case VW_PROP_VERSION_DATE:
            return "versionDate";
        default: {
            char name[32];
            // Hexadecimal in capitals without padding, so 0x1F gives "property-0x1F". The longest
            // text has 11 + 8 characters and its end mark, 20 of the 32 bytes.
            std::snprintf(name, sizeof name, "property-0x%X", id);
            return name;
        }
    }
}

}  // namespace sdwhost
