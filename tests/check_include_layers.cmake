# SPDX-License-Identifier: MIT
# Checks the direction of the filter's includes. Its folders stand in layers,
# from the bottom: platform/, include/ and option_store/; reader/; frame/ (the
# context, routines, sub-streams and layout family); body/; properties/;
# entry/ (the exported entry points). A file may include what its own layer
# and the layers below hold, never a layer above, and never anything outside
# the filter (the host in host/ and its public header include/sdwhost.h,
# sdwcat in cli/, the tests).
#
#   cmake -DSOURCE=DIR -P check_include_layers.cmake
cmake_minimum_required(VERSION 3.25)
set(layer_platform 0)
set(layer_include 0)
set(layer_option_store 0)
set(layer_reader 1)
set(layer_frame 2)
set(layer_body 3)
set(layer_properties 4)
set(layer_entry 5)
set(folders platform include option_store reader frame body properties entry)
# The folders on the filter's include path: a bare name is looked up there
# after the including file's own folder.
set(include_path include option_store)
# Files in the filter's folders that are not the filter's.
set(host_files include/sdwhost.h)

set(faults "")
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY ${SOURCE}/${folder})
    list(APPEND faults "the filter folder ${folder}/ is missing")
    continue()
  endif()
  file(GLOB files RELATIVE ${SOURCE} ${SOURCE}/${folder}/*.h ${SOURCE}/${folder}/*.c
    ${SOURCE}/${folder}/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${SOURCE}/${file} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
        continue()
      endif()
      set(quoted OFF)
      if(CMAKE_MATCH_1 STREQUAL "\"")
        set(quoted ON)
      endif()
      set(name ${CMAKE_MATCH_2})
      # Which folder the included file is in; empty for a system header.
      set(target "")
      if(name MATCHES "^([^/]+)/")
        set(target ${CMAKE_MATCH_1})
        if(NOT DEFINED layer_${target} AND NOT quoted AND NOT IS_DIRECTORY ${SOURCE}/${target})
          set(target "")
        endif()
      elseif(EXISTS ${SOURCE}/${folder}/${name})
        set(target ${folder})
      else()
        foreach(place IN LISTS include_path)
          if(target STREQUAL "" AND EXISTS ${SOURCE}/${place}/${name})
            set(target ${place})
          endif()
        endforeach()
        if(target STREQUAL "" AND quoted)
          set(target "?")
        endif()
      endif()
      set(path ${target}/${name})
      if(name MATCHES "/")
        set(path ${name})
      endif()
      if(target STREQUAL "")
        continue()
      elseif(NOT DEFINED layer_${target} OR path IN_LIST host_files)
        list(APPEND faults "${file} includes ${name}, which is not the filter's")
      elseif(layer_${target} GREATER layer_${folder})
        list(APPEND faults "${file} (${folder}/) includes ${name} from ${target}/, a layer above")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " listing)
  message(FATAL_ERROR "includes against the filter's layers:\n  ${listing}")
endif()
