// SPDX-License-Identifier: MIT
// A UTF-8 text the host wrote, made a Python str (utf8_str.cpp).
#ifndef SDWFILTER_PYTHON_UTF8_STR_H
#define SDWFILTER_PYTHON_UTF8_STR_H

#include <Python.h>

#include <cstddef>

namespace sdwpython {

// A new reference to the str of the text (NULL with the Python error set):
// the same str as PyUnicode_DecodeUTF8 with "surrogateescape" gives, made
// in two passes over the bytes. Bytes that are not UTF-8 go to
// PyUnicode_DecodeUTF8 (the layouts write none).
PyObject *Utf8Str(const char *text, size_t length);

}  // namespace sdwpython

#endif
