// SPDX-License-Identifier: MIT
// Owning pointers for libgsf's reference-counted objects.
#ifndef SDWHOST_GOBJECT_PTR_H
#define SDWHOST_GOBJECT_PTR_H

#include <glib-object.h>

#include <memory>

namespace sdwhost {

struct GObjectUnref {
    void operator()(void *object) const {
        if (object) g_object_unref(object);
    }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// libgsf keeps global state of its own; this sets it up once per process,
// before any thread opens a document.
void EnsureGsfReady();

}  // namespace sdwhost

#endif
