# Build settings shared by every target of our own: warnings, sanitizers, the compiler cache and
# the precompiled headers. A new library, program or test program opts in with one line:
#
#   lumenvale_target(<target>)
#
# It links the warnings and reuses the precompiled Qt and standard headers of lumenvale_pch. That
# needs the same compile flags as lumenvale_pch: Qt Core, Gui, Widgets and DBus linked (as
# lumenvale_core brings them) and no private package that adds preprocessor flags (Magick++ and
# SDL2 add -D_XOPEN_SOURCE, -D_REENTRANT, -fopenmp). Otherwise GCC reports the precompiled header
# as invalid (an error under LUMENVALE_WERROR), and the target precompiles its own instead:
# lumenvale_target(<target> OWN_PCH).

option(LUMENVALE_WERROR "Treat compiler warnings in our own code as errors (./test.sh turns it on)" OFF)
option(LUMENVALE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(LUMENVALE_TSAN "Build with ThreadSanitizer (./test.sh builds the threaded code's tests so)" OFF)
option(LUMENVALE_PCH "Precompile the common Qt and standard library headers" OFF)

# Our own code: all warnings, errors only when asked (another compiler version or build type must
# not break a user's or packager's build); no -ffast-math anywhere (results must be exact).
add_library(lumenvale_warnings INTERFACE)
target_compile_options(lumenvale_warnings INTERFACE -Wall -Wextra $<$<BOOL:${LUMENVALE_WERROR}>:-Werror>)

# Unity batches (each target's files compiled a few at a time): cmake/UnityBuild.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/UnityBuild.cmake)

if(LUMENVALE_SANITIZE AND LUMENVALE_TSAN)
  message(FATAL_ERROR "LUMENVALE_SANITIZE and LUMENVALE_TSAN cannot be combined: ThreadSanitizer "
                      "and AddressSanitizer each need the whole address space; use two build folders")
endif()
if(LUMENVALE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
# ThreadSanitizer sees the synchronisation of code compiled with it: ours, and the templates and
# inline functions of the standard library and Qt that our files instantiate. What the system's
# libraries do inside themselves it cannot see; .ci/tsan.supp says what that hides.
if(LUMENVALE_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  # Outside programs started as ordinary forks, and Qt's event queue made visible to the runtime:
  # TsanSpawn.cpp and TsanQtEvents.cpp say why.
  add_library(lumenvale_tsan_support OBJECT ${CMAKE_CURRENT_LIST_DIR}/TsanSpawn.cpp
                                            ${CMAKE_CURRENT_LIST_DIR}/TsanQtEvents.cpp)
  target_link_libraries(lumenvale_tsan_support PRIVATE Qt6::Core Qt6::Gui)
  link_libraries(lumenvale_tsan_support)
endif()

# The compiler cache. With precompiled headers ccache must ignore the macros and time stamps it
# cannot see through the precompiled header, and the precompiled header's fresh time stamp (it is
# written just before the files that use it are compiled).
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  if(LUMENVALE_PCH)
    set(CMAKE_CXX_COMPILER_LAUNCHER env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CCACHE_PROGRAM})
  endif()
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# The headers nearly every file includes: Qt and the standard library only (our own headers change
# too often). Nothing from Qt Test or GoogleTest, so that test programs can share them too.
set(LUMENVALE_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring> <functional> <limits> <map>
  <memory> <mutex> <optional> <set> <stdexcept> <string> <thread> <utility> <vector>
  <QApplication> <QByteArray> <QColor> <QCoreApplication> <QDir> <QEvent> <QFile> <QFileInfo>
  <QGuiApplication> <QImage> <QList> <QObject> <QPainter> <QPoint> <QPointer> <QRect> <QRegion>
  <QSize> <QString> <QStringList> <QThread> <QTimer> <QWidget>)

# Clang stamps its precompiled headers with the time, which ccache cannot cache.
if(LUMENVALE_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-Xclang -fno-pch-timestamp)
endif()

# The one target that compiles the shared precompiled header, with the flags common to our targets.
if(LUMENVALE_PCH)
  add_library(lumenvale_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/lumenvale_pch.cpp)
  target_link_libraries(lumenvale_pch PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::DBus lumenvale_warnings)
  target_precompile_headers(lumenvale_pch PRIVATE ${LUMENVALE_PCH_HEADERS})
endif()

# Warnings and precompiled headers for one target of our own.
function(lumenvale_target target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "OWN_PCH" "" "")
  target_link_libraries(${target} PRIVATE lumenvale_warnings)
  lumenvale_unity(${target})
  if(NOT LUMENVALE_PCH)
    return()
  endif()
  if(arg_OWN_PCH)
    target_precompile_headers(${target} PRIVATE ${LUMENVALE_PCH_HEADERS})
  else()
    target_precompile_headers(${target} REUSE_FROM lumenvale_pch)
  endif()
endfunction()
