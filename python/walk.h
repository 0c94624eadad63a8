// SPDX-License-Identifier: MIT
// sdwfilter._core's input walk (walk.cpp).
#ifndef SDWFILTER_PYTHON_WALK_H
#define SDWFILTER_PYTHON_WALK_H

#include <pybind11/pybind11.h>

namespace sdwpython {

// Adds Walk to the module.
void DefineWalk(pybind11::module_ &module);

}  // namespace sdwpython

#endif
