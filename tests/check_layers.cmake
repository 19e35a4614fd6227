# Layering check: no file under the lower layers (io/, props/, thermo/,
# model/) includes a header of a higher one (run/, plot/, viewer/), the model
# library (lib/, include/dispmod/) nothing of dispmod (run/) or above, and the
# viewer includes nothing of run/, model/ or thermo/, and the GIS export
# nothing but io/.
# Run as: cmake -DROOT=<source folder> -P check_layers.cmake
set(lower io props thermo model)
set(bad "")
foreach(dir IN LISTS lower)
  file(GLOB files "${ROOT}/${dir}/*.h" "${ROOT}/${dir}/*.cpp")
  foreach(f IN LISTS files)
    file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](run|plot|viewer|front)/")
    foreach(l IN LISTS lines)
      file(RELATIVE_PATH rel "${ROOT}" "${f}")
      string(APPEND bad "\n  ${rel}: ${l}")
    endforeach()
  endforeach()
endforeach()
# Nothing of dispmod or plotview includes the front end.
foreach(dir IN ITEMS run plot viewer)
  file(GLOB files "${ROOT}/${dir}/*.h" "${ROOT}/${dir}/*.cpp")
  foreach(f IN LISTS files)
    file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]front/")
    foreach(l IN LISTS lines)
      file(RELATIVE_PATH rel "${ROOT}" "${f}")
      string(APPEND bad "\n  ${rel}: ${l}")
    endforeach()
  endforeach()
endforeach()
# The model library sits below dispmod: dispmod is built on it, so it
# includes nothing of dispmod's program layer or of anything above it.
file(GLOB files "${ROOT}/lib/*.h" "${ROOT}/lib/*.cpp" "${ROOT}/include/dispmod/*.h")
foreach(f IN LISTS files)
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](run|viewer|front|sweep|screen|validation|gis)/")
  foreach(l IN LISTS lines)
    file(RELATIVE_PATH rel "${ROOT}" "${f}")
    string(APPEND bad "\n  ${rel}: ${l}")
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
# The GIS export reads RESULT.json: it builds on the text-record layer only.
file(GLOB files "${ROOT}/gis/*.h" "${ROOT}/gis/*.cpp")
foreach(f IN LISTS files)
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](props|thermo|model|plot|run|viewer)/")
  foreach(l IN LISTS lines)
    file(RELATIVE_PATH rel "${ROOT}" "${f}")
    string(APPEND bad "\n  ${rel}: ${l}")
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "the GIS export includes more than io:${bad}")
endif()
message(STATUS "layering: io, props, thermo and model include nothing of run, plot or viewer; lib nothing of run or above; viewer nothing of run, model or thermo; gis nothing but io")
