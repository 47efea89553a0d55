# For every library, one generated source that does not compile when the
# library's include path reaches a folder of its own layer or a higher one
# (other than its own): should an include directory ever be widened, the build
# says which library sees what.
get_property(pelirex_libraries GLOBAL PROPERTY PELIREX_LIBRARIES)
set(pelirex_folders)
foreach(lib ${pelirex_libraries})
  get_target_property(folder ${lib} PELIREX_FOLDER)
  list(APPEND pelirex_folders ${folder})
endforeach()
list(REMOVE_DUPLICATES pelirex_folders)

foreach(lib ${pelirex_libraries})
  get_target_property(folder ${lib} PELIREX_FOLDER)
  set(probe "// ${lib} may see none of these headers.\n")
  foreach(other ${pelirex_folders})
    if(NOT other STREQUAL folder AND NOT PELIREX_LAYER_${other} LESS PELIREX_LAYER_${folder})
      file(GLOB headers RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${other}/*.h)
      list(GET headers 0 header)
      string(APPEND probe "#if __has_include(\"${header}\")\n"
                          "#error \"${lib} sees ${other}/, which is not below ${folder}/\"\n#endif\n")
    endif()
  endforeach()
  set(source ${CMAKE_BINARY_DIR}/layers/checks/${lib}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "${probe}")
  add_library(${lib}_layer_check OBJECT ${source})
  set_target_properties(${lib}_layer_check PROPERTIES AUTOMOC OFF AUTORCC OFF)
  target_link_libraries(${lib}_layer_check PRIVATE ${lib})
endforeach()
