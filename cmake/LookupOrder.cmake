# The order in which the dynamic loader searches a program's libraries for the symbols they need.
#
# At start-up the loader resolves each symbol that a library (or the program) imports by searching the
# program's global scope in order: the program, the libraries the program names (DT_NEEDED, in the order it
# names them), then their libraries, breadth first, until one defines it. Most of the thousands of symbols
# looked up at start are found in a few libraries: the C library, the C++ library and GLib, which the default
# order places 10th to 13th. trelvo_order_symbol_lookup() makes the program name the libraries it loads anyway
# in the order below first (the number of symbols found in each, most first, counted with LD_DEBUG=bindings on
# `trelvo --version`), which halves the libraries searched per symbol. It adds no library: only those that the
# given libraries already bring in (per ldd) are named (GeographicLib only where the program links its shared
# library rather than its archive). Where two of them define the same symbol the order below
# keeps the one that defined it before (GeographicLib before the C++ library, libm before libc before libbsd,
# libbsd before libmd), so every symbol binds where it bound before.
set(TRELVO_LOOKUP_ORDER
  GeographicLib m c stdc++ glib-2.0 harfbuzz gobject-2.0 mount X11 png16 freetype pango-1.0 pixman-1 selinux
  fontconfig blkid bsd md cairo)

function(trelvo_order_symbol_lookup target)
  if(CMAKE_CROSSCOMPILING OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR TRELVO_SANITIZE OR TRELVO_FUZZ)
    return()
  endif()
  find_program(TRELVO_LDD ldd)
  if(NOT TRELVO_LDD)
    return()
  endif()
  # The C++ library (and what it loads) is named whichever libraries are given: every C++ program loads it, and
  # most of the start's lookups are its own symbols.
  set(libraries ${ARGN})
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so.6 OUTPUT_VARIABLE cxx
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(IS_ABSOLUTE "${cxx}" AND EXISTS "${cxx}")
    list(APPEND libraries "${cxx}")
  endif()
  # What each library loads: "libname.so.N => /path (address)" lines; the libraries themselves too.
  execute_process(COMMAND ${TRELVO_LDD} ${libraries} OUTPUT_VARIABLE loaded ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    return()
  endif()
  string(REGEX MATCHALL "[^\t\n ]+ => /[^\t\n ]+" pairs "${loaded}")
  set(paths "")
  foreach(pair IN LISTS pairs)
    string(REGEX REPLACE ".* => " "" path "${pair}")
    list(APPEND paths "${path}")
  endforeach()
  list(APPEND paths ${libraries})
  set(ordered "")
  foreach(name IN LISTS TRELVO_LOOKUP_ORDER)
    string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "${name}")
    foreach(path IN LISTS paths)
      get_filename_component(file "${path}" NAME)
      if(file MATCHES "^lib${pattern}\\.so(\\.[0-9]+)*$")
        list(APPEND ordered "${path}")
        break()
      endif()
    endforeach()
  endforeach()
  if(ordered)
    # Before the objects, and named even where the program uses no symbol of theirs directly (--as-needed
    # would leave those out; they are loaded through the others all the same).
    list(JOIN ordered "," joined)
    target_link_options(${target} PRIVATE "LINKER:--push-state,--no-as-needed,${joined},--pop-state")
  endif()
endfunction()
