# Layering check: no file under the lower layers (io/, props/, thermo/,
# model/) includes a header of a higher one (run/, plot/, viewer/), and the
# viewer includes nothing of run/, model/ or thermo/.
# Run as: cmake -DROOT=<source folder> -P check_layers.cmake
set(lower io props thermo model)
set(bad "")
foreach(dir IN LISTS lower)
  file(GLOB files "${ROOT}/${dir}/*.h" "${ROOT}/${dir}/*.cpp")
  foreach(f IN LISTS files)
    file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](run|plot|viewer)/")
    foreach(l IN LISTS lines)
      file(RELATIVE_PATH rel "${ROOT}" "${f}")
      string(APPEND bad "\n  ${rel}: ${l}")
    endforeach()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "lower layers include higher ones:${bad}")
endif()

# The viewer redraws a saved plot: it reads the plot layer, the property
# store and the text-record layer, nothing of the model or the main program.
file(GLOB files "${ROOT}/viewer/*.h" "${ROOT}/viewer/*.cpp")
foreach(f IN LISTS files)
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](run|model|thermo)/")
  foreach(l IN LISTS lines)
    file(RELATIVE_PATH rel "${ROOT}" "${f}")
    string(APPEND bad "\n  ${rel}: ${l}")
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "the viewer includes more than plot, props and io:${bad}")
endif()
message(STATUS "layering: io, props, thermo and model include nothing of run, plot or viewer; viewer nothing of run, model or thermo")
