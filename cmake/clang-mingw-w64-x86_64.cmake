# Cross build for 64-bit Windows with Debian's clang, on the MinGW-w64 headers and libraries and the
# C++ library of MinGW-w64's own GCC (its posix-thread runtime): a second compiler over the same code.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KESTROVA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${KESTROVA_MINGW_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${KESTROVA_MINGW_TRIPLE})
set(CMAKE_RC_COMPILER ${KESTROVA_MINGW_TRIPLE}-windres)

# clang does not find the C++ library of a GCC whose version folder is named "12-posix": it is named
# here, the newest such folder, with its threads.
file(GLOB KESTROVA_MINGW_GCC_DIRS LIST_DIRECTORIES true /usr/lib/gcc/${KESTROVA_MINGW_TRIPLE}/*-posix)
list(SORT KESTROVA_MINGW_GCC_DIRS COMPARE NATURAL ORDER DESCENDING)
list(GET KESTROVA_MINGW_GCC_DIRS 0 KESTROVA_MINGW_GCC_DIR)
set(KESTROVA_MINGW_CXX_INCLUDES
    ${KESTROVA_MINGW_GCC_DIR}/include/c++
    ${KESTROVA_MINGW_GCC_DIR}/include/c++/${KESTROVA_MINGW_TRIPLE}
    ${KESTROVA_MINGW_GCC_DIR}/include/c++/backward)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${KESTROVA_MINGW_CXX_INCLUDES})
# That GCC keeps thread-local variables in emulated storage (its own ones too, such as those of
# std::call_once), where clang would use the system's: clang has to do as it does, or those names
# are missing at link time. The link step is handed the compile flags too, and says that it has no
# use for -nostdinc++.
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++ -femulated-tls -pthread")
set(CMAKE_C_FLAGS_INIT "-femulated-tls -pthread")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L${KESTROVA_MINGW_GCC_DIR} -Wno-unused-command-line-argument")

set(CMAKE_FIND_ROOT_PATH /usr/${KESTROVA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Test programs run under Wine; the wrapper picks up WINEPREFIX and DISPLAY from the test script.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
