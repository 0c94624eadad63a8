# SPDX-License-Identifier: MIT
# Runs check_include_layers.cmake on small trees made here: it passes a tree
# whose includes go down or sideways within a layer and fails each tree with
# one include that goes up or out of the filter.
#
#   cmake -DCHECK=check_include_layers.cmake -DWORK=DIR -P include_layers_cases.cmake
cmake_minimum_required(VERSION 3.25)
set(folders platform include option_store reader frame body properties entry)

# Each case: name, the file written, the line it holds, whether the check
# must pass.
set(cases
  "downward|entry/a.cpp|#include \"body/walker.h\"|PASS"
  "same_folder|frame/a.cpp|#include \"context.h\"|PASS"
  "public_header|reader/a.h|#include \"sdwfilter.h\"|PASS"
  "system_header|platform/a.cpp|#include <windows.h>|PASS"
  "base_beside_base|platform/a.cpp|#include \"option_store/sdwoption_store.h\"|PASS"
  "frame_includes_body|frame/a.cpp|#include \"body/walker.h\"|FAIL"
  "frame_includes_entry|frame/a.h|#include \"entry/identity.h\"|FAIL"
  "reader_includes_frame|reader/a.h|  #  include \"frame/context.h\"|FAIL"
  "body_includes_properties|body/a.cpp|#include \"properties/version_list.h\"|FAIL"
  "platform_includes_reader|platform/a.cpp|#include <reader/stream_reader.h>|FAIL"
  "body_includes_host|body/a.cpp|#include \"host/conversion.h\"|FAIL"
  "entry_includes_cli|entry/a.cpp|#include \"cli/options.h\"|FAIL"
  "entry_includes_host_header|entry/a.cpp|#include <sdwhost.h>|FAIL"
  "frame_includes_host_header|frame/a.cpp|#include \"include/sdwhost.h\"|FAIL"
  "entry_includes_unknown|entry/a.cpp|#include \"storage_stream.h\"|FAIL")

set(wrong "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 file)
  list(GET fields 2 line)
  list(GET fields 3 expected)
  set(tree ${WORK}/${name})
  file(REMOVE_RECURSE ${tree})
  foreach(folder IN LISTS folders)
    file(MAKE_DIRECTORY ${tree}/${folder})
  endforeach()
  file(WRITE ${tree}/frame/context.h "// the context\n")
  file(WRITE ${tree}/body/walker.h "#include \"frame/context.h\"\n")
  file(WRITE ${tree}/include/sdwfilter.h "#include <stdint.h>\n")
  file(WRITE ${tree}/option_store/sdwoption_store.h "#include <stdint.h>\n")
  file(WRITE ${tree}/include/sdwhost.h "#include <stdint.h>\n")
  file(WRITE ${tree}/${file} "// a file\n${line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${tree} -P ${CHECK}
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(status EQUAL 0)
    set(outcome PASS)
  else()
    set(outcome FAIL)
  endif()
  if(NOT outcome STREQUAL expected)
    list(APPEND wrong "${name}: the check gave ${outcome}, not ${expected}")
  endif()
endforeach()

if(wrong)
  list(JOIN wrong "\n  " listing)
  message(FATAL_ERROR "the include check misjudged:\n  ${listing}")
endif()
