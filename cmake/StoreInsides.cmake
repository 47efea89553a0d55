# Fails when a file of the program outside store/ reaches past the catalogue
# object: includes one of the store's insides (the rows it holds and writes,
# the data controls that own them, the ODBC layer, the server's address),
# asks which engine holds the list, or calls up into the main window to sort
# or count it. Windows read the films through FilmList and change them through
# the verbs of CatalogueSession; only store/ and the tests of its insides reach
# further. The benchmark fills its catalogues through the ODBC layer, as the
# test support does, but reads and writes the list as the windows do.
# Run as a script, so that a file added since the last configuration is covered too.
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=... -P StoreInsides.cmake")
endif()
set(rows HeldRows.h RecordSet.h DataControl.h)
set(engine OdbcApi.h ODBC.h ServerCatalogue.h)
set(folders about app backup bench columns editing exchange loans report search services)
set(sources ${SOURCE_DIR}/main.cpp)
foreach(folder ${folders})
  file(GLOB_RECURSE found ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  list(APPEND sources ${found})
endforeach()
set(offenders)
foreach(source ${sources})
  file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
  set(insides ${rows})
  if(NOT shown MATCHES "^bench/")
    list(APPEND insides ${engine})
  endif()
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]store/")
  foreach(header ${insides})
    if(includes MATCHES "store/${header}")
      list(APPEND offenders "${shown} includes store/${header}")
    endif()
  endforeach()
  file(STRINGS ${source} asks REGEX "onServer\\(\\)")
  if(asks)
    list(APPEND offenders "${shown} asks onServer()")
  endif()
  if(NOT shown MATCHES "^app/")
    file(STRINGS ${source} upcalls REGEX "(ApplyCurrentSort|RefreshFilmCount)\\(")
    if(upcalls)
      list(APPEND offenders "${shown} sorts or counts the main window's list itself")
    endif()
  endif()
endforeach()
if(offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "Outside store/, the catalogue object is the only door:\n  ${text}")
endif()
