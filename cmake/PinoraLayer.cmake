# One static library per folder under src/. Sources are picked up by glob so that adding
# a unit to a layer needs no build-file edit. A layer without sources yet becomes an
# interface target, so upper layers can already name it.
function(pinora_layer name)
  cmake_parse_arguments(L "" "" "LINKS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp ${CMAKE_SOURCE_DIR}/src/${name}/*.h)
  set(target pinora_${name})
  set(has_cpp OFF)
  foreach(s IN LISTS srcs)
    if(s MATCHES "\\.cpp$")
      set(has_cpp ON)
    endif()
  endforeach()
  if(has_cpp)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src ${RAPIDJSON_INCLUDE_DIR})
    target_link_libraries(${target} PUBLIC ${L_LINKS} Threads::Threads)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/src ${RAPIDJSON_INCLUDE_DIR})
    target_link_libraries(${target} INTERFACE ${L_LINKS} Threads::Threads)
  endif()
endfunction()
