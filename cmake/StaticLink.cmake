# Static linking of the programs (dispmod, plotview).
#
# A run of dispmod is short, so the dynamic loader's work (opening, mapping
# and relocating the shared libraries, binding each C library function at its
# first call) and the page faults on the shared libraries' pages are a large
# part of it. With DM_STATIC_PROGRAMS the programs are linked against the
# third-party static archives Debian ships (FreeType and what it needs, zlib)
# and, where the toolchain can, as static position-independent programs
# (-static-pie: the C library, libm, the C++ runtime and libgcc inside, no
# dynamic loader): 0.4 ms less per whole run than with libc and libm shared
# (hyperfine, chlorine puff, 4.0 -> 3.6 ms). The tests and benchmarks keep the
# shared libraries. Left off for sanitizer builds, and off with a message when
# an archive is missing.
#
# Not -static: its start file (crtbeginT.o) registers the program's frame
# tables with the unwinder, which then sorts the frame tables of the whole
# program at the first exception thrown (about 20 million instructions). A
# static-pie program starts from crtbeginS.o, whose unwinder looks frames up
# in the sorted table the linker writes (.eh_frame_hdr), as a dynamic one
# does. Where -static-pie does not link, the C library (libc, libm) stays
# shared and the C++ runtime and libgcc are linked in.
#
#   dm_static_program(<target>)   link <target> statically when enabled
#   DM_STATIC_THIRD_PARTY         the archives, for the libraries that use them
option(DM_STATIC_PROGRAMS "Link dispmod and plotview statically" ON)
if(DM_SANITIZE)
  set(DM_STATIC_PROGRAMS OFF)
endif()

set(DM_STATIC_THIRD_PARTY "")
if(DM_STATIC_PROGRAMS)
  # FreeType with the libraries it was built against (pkg-config --static freetype2).
  foreach(lib freetype png16 z brotlidec brotlicommon)
    find_library(DM_STATIC_${lib} NAMES lib${lib}.a)
    if(NOT DM_STATIC_${lib})
      message(STATUS "lib${lib}.a not found: dispmod and plotview are linked dynamically")
      set(DM_STATIC_PROGRAMS OFF)
      break()
    endif()
    list(APPEND DM_STATIC_THIRD_PARTY ${DM_STATIC_${lib}})
  endforeach()
endif()

# The third-party libraries of a subsystem: the shared ones (imported
# targets, which also carry the include folders), or the static archives when
# the program being linked is a static one (DM_STATIC_LINK property).
function(dm_third_party out)
  set(static_link "$<BOOL:$<TARGET_PROPERTY:DM_STATIC_LINK>>")
  set(libs "")
  foreach(t IN LISTS ARGN)
    list(APPEND libs "$<$<NOT:${static_link}>:${t}>")
  endforeach()
  foreach(a IN LISTS DM_STATIC_THIRD_PARTY)
    list(APPEND libs "$<${static_link}:${a}>")
  endforeach()
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

if(DM_STATIC_PROGRAMS)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
  check_cxx_source_compiles("#include <iostream>\nint main() { try { throw 1; } catch (int) {} std::cout << 1; }"
                            DM_HAVE_STATIC_PIE)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
endif()

function(dm_static_program target)
  if(DM_STATIC_PROGRAMS)
    set_target_properties(${target} PROPERTIES DM_STATIC_LINK ON)
    if(DM_HAVE_STATIC_PIE)
      target_link_options(${target} PRIVATE -static-pie)
    else()
      target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
    endif()
  endif()
endfunction()
