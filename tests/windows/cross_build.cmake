# SPDX-License-Identifier: MIT
cmake_minimum_required(VERSION 3.25)
# Cross-builds sdwfilter.dll, sdwhostutil.dll and trace_host.exe for 32-bit
# Windows with MinGW-w64 into WORK/bin.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}
  -DCMAKE_TOOLCHAIN_FILE=${SOURCE}/cmake/toolchain-mingw32.cmake
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
  -DSDWFILTER_BUILD_TESTS=OFF -DSDWFILTER_BUILD_HOST=OFF -DSDWFILTER_BUILD_TRACE_HOST=ON
  -DCMAKE_RUNTIME_OUTPUT_DIRECTORY=${WORK}/bin
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the Windows build does not configure")
endif()
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} --parallel ${cores}
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the Windows DLLs or the test host do not build")
endif()
