# Static linking of the programs (dispmod, plotview).
#
# A run of dispmod is short, so the dynamic loader's work (opening, mapping
# and relocating the shared libraries) is a large part of it. With
# DM_STATIC_PROGRAMS the programs are linked against the third-party static
# archives Debian ships (FreeType and what it needs, zlib) and the static C++
# runtime and libgcc, leaving only the C library (libc, libm) shared; the
# tests and benchmarks keep the shared libraries. Left off for sanitizer
# builds, and off with a message when an archive is missing.
#
# The C library stays shared on purpose: in a fully static program the first
# exception thrown makes the unwinder sort the frame tables of the whole
# program (about 20 million instructions), where a dynamic one looks them up
# in the sorted table the linker writes.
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

function(dm_static_program target)
  if(DM_STATIC_PROGRAMS)
    set_target_properties(${target} PROPERTIES DM_STATIC_LINK ON)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
