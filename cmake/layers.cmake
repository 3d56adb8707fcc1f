# The door's libraries, in layers, one to a folder. Each links only the
# layers below it that it may call, and each is also linked whole against
# just those (the layer_check_* programs), so that a call across the layers
# fails to link; scripts/check-includes.sh holds every #include to the
# same map, so that a header across the layers fails too:
#
#   door          tolvex/: the session flow, the file exchange
#                   -> vantry, dsz_common
#   vantry        vantry/: the framework's operations (start-up, input,
#                 sysop keys, time watch, session end, error reporter)
#                   -> display, dropfiles, session
#   display       display/: colour output, status line, screen utilities
#                   -> session
#   dropfiles     dropfiles/: the drop-file readers and writers
#                   -> session
#   session       session/: the session record, the door type, the error
#                 trap and the small pieces they need
#                   -> platform
#   dsz_common    dsz_common/: what the door shares with its protocol driver
#                 (the DSZLOG record, the progress lines, the driver's words,
#                 the store of pieces and the history of received files)
#                   -> platform
#   platform      platform/: everything that touches the operating system
#   platform_fakes  platform/fake/: its fakes, for tests, fuzzing, benchmarks
#
# The programs: tolvex (tolvex/main.cpp) links door; dsz (dsz/, over the
# dsz_driver library of its other files) links dsz_common.
set(tolvex_layers platform session display dropfiles vantry dsz_common door)
# Each layer's folder: its own name, but for the door's.
foreach(layer ${tolvex_layers})
  set(tolvex_layer_folder_${layer} ${layer})
endforeach()
set(tolvex_layer_folder_door tolvex)
# The layers each may call.
set(tolvex_layer_uses_platform)
set(tolvex_layer_uses_session platform)
set(tolvex_layer_uses_display session)
set(tolvex_layer_uses_dropfiles session)
set(tolvex_layer_uses_vantry display dropfiles session)
set(tolvex_layer_uses_dsz_common platform)
set(tolvex_layer_uses_door vantry dsz_common)
# The layers a folder's tests may call beyond its own: a few drop-file tests
# follow a reader's failure through the framework's error reporter.
set(tolvex_layer_test_uses_dropfiles vantry)
# The libraries from outside that a layer builds on.
set(tolvex_layer_libraries_platform PkgConfig::VTERM)
set(tolvex_layer_libraries_dsz_common PkgConfig::NETTLE)

# The production sources of a layer: its folder's, without tests and test
# helpers (and, in the door's folder, without the program's entry).
function(tolvex_layer_sources out root layer)
  set(folder ${root}/${tolvex_layer_folder_${layer}})
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
  list(FILTER sources EXCLUDE REGEX "(_test\\.cpp|_for_tests\\.h)$")
  list(REMOVE_ITEM sources ${root}/tolvex/main.cpp)
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# Defines the layers over the sources below `root`. With CHECK_LINKS, each
# layer is also linked whole, alone with the layers it may use, into a
# program that does nothing.
function(tolvex_layers root)
  cmake_parse_arguments(PARSE_ARGV 1 arg "CHECK_LINKS" "" "")
  foreach(layer ${tolvex_layers})
    tolvex_layer_sources(sources ${root} ${layer})
    add_library(${layer} STATIC ${sources})
    target_include_directories(${layer} PUBLIC ${root})
    target_link_libraries(${layer} PUBLIC ${tolvex_layer_uses_${layer}} ${tolvex_layer_libraries_${layer}})
  endforeach()

  file(GLOB fake_sources CONFIGURE_DEPENDS ${root}/platform/fake/*.cpp)
  if(fake_sources)
    add_library(platform_fakes STATIC ${fake_sources})
    target_link_libraries(platform_fakes PUBLIC platform)
  else()
    add_library(platform_fakes INTERFACE)
    target_link_libraries(platform_fakes INTERFACE platform)
  endif()

  if(arg_CHECK_LINKS)
    set(check_main ${CMAKE_BINARY_DIR}/layer_check_main.cpp)
    file(CONFIGURE OUTPUT ${check_main} CONTENT "int main() { return 0; }\n")
    foreach(layer ${tolvex_layers})
      add_executable(layer_check_${layer} ${check_main} $<TARGET_OBJECTS:${layer}>)
      target_link_libraries(layer_check_${layer} PRIVATE ${tolvex_layer_uses_${layer}} ${tolvex_layer_libraries_${layer}})
    endforeach()
  endif()
endfunction()
