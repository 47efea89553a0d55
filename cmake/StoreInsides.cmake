# Fails when a file of the program outside store/ includes one of the store's
# insides: the rows it holds and writes, and the data controls that own them.
# Windows read the films through FilmList and change them through the verbs of
# CatalogueSession; only store/ and the tests of its insides reach further.
# Run as a script, so that a file added since the last configuration is covered too.
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=... -P StoreInsides.cmake")
endif()
set(insides HeldRows.h RecordSet.h DataControl.h)
set(folders about app backup bench columns editing exchange loans report search services)
set(sources ${SOURCE_DIR}/main.cpp)
foreach(folder ${folders})
  file(GLOB_RECURSE found ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  list(APPEND sources ${found})
endforeach()
set(offenders)
foreach(source ${sources})
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]store/")
  foreach(header ${insides})
    if(includes MATCHES "store/${header}")
      file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
      list(APPEND offenders "${shown} includes store/${header}")
    endif()
  endforeach()
endforeach()
if(offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "The store's insides are included outside store/:\n  ${text}")
endif()
