# The door's libraries, in layers. Each links only the layers below it that
# it may call, and each is also linked whole against just those (the
# layer_check_* programs), so that a call across the layers fails to link:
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
#   session       in vantry/: the session record, the door type, the error
#                 trap and the small pieces they need
#                   -> platform
#   dsz_common    in tolvex/: what the door shares with its protocol driver
#                 (the DSZLOG record, the progress lines, the driver's words)
#                   -> platform
#   platform      platform/: everything that touches the operating system
#   platform_fakes  platform/fake/: its fakes, for tests, fuzzing, benchmarks
#
# The programs: tolvex (tolvex/main.cpp) links door; dsz (tolvex/dsz/)
# links dsz_common.

# The files of the session layer and of dsz_common, which live in the
# folders of the layers above them.
set(tolvex_session_files
  vantry/cursor_reports.cpp vantry/cursor_reports.h
  vantry/door.cpp vantry/door.h
  vantry/session.h vantry/session_clock.h
  vantry/signed_number.h vantry/text.h
  vantry/time_left.cpp vantry/time_left.h
  vantry/time_of_day.cpp vantry/time_of_day.h
  vantry/trap.h)
set(tolvex_dsz_common_files
  tolvex/door_identity.h
  tolvex/driver_progress.cpp tolvex/driver_progress.h
  tolvex/information_words.cpp tolvex/information_words.h
  tolvex/matching_files.cpp tolvex/matching_files.h
  tolvex/message_lines.cpp tolvex/message_lines.h
  tolvex/private_folder.cpp tolvex/private_folder.h
  tolvex/receive_history.cpp tolvex/receive_history.h
  tolvex/receive_store.cpp tolvex/receive_store.h
  tolvex/sha256.cpp tolvex/sha256.h
  tolvex/transfer_log.cpp tolvex/transfer_log.h
  tolvex/whole_number.h
  tolvex/zmodem_frames.cpp tolvex/zmodem_frames.h)

# The production sources below `root` that match GLOBS, without tests, test
# helpers and the files EXCEPT names (relative to `root`).
function(tolvex_layer_sources out root)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "GLOBS;EXCEPT")
  list(TRANSFORM arg_GLOBS PREPEND "${root}/")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${arg_GLOBS})
  list(FILTER sources EXCLUDE REGEX "(_test\\.cpp|_for_tests\\.h|_fixture\\.h|_test_support\\.h)$")
  if(arg_EXCEPT)
    list(TRANSFORM arg_EXCEPT PREPEND "${root}/")
    list(REMOVE_ITEM sources ${arg_EXCEPT})
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# Defines the layers over the sources below `root`. With CHECK_LINKS, each
# layer is also linked whole, alone with the layers it may use, into a
# program that does nothing.
function(tolvex_layers root)
  cmake_parse_arguments(PARSE_ARGV 1 arg "CHECK_LINKS" "" "")
  tolvex_layer_sources(platform_sources ${root} GLOBS platform/*.cpp platform/*.h)
  list(FILTER platform_sources EXCLUDE REGEX "/platform/fake/")
  tolvex_layer_sources(fake_sources ${root} GLOBS platform/fake/*.cpp)
  set(session_sources ${tolvex_session_files})
  list(TRANSFORM session_sources PREPEND "${root}/")
  tolvex_layer_sources(display_sources ${root} GLOBS display/*.cpp display/*.h)
  tolvex_layer_sources(dropfiles_sources ${root} GLOBS dropfiles/*.cpp dropfiles/*.h)
  tolvex_layer_sources(vantry_sources ${root} GLOBS vantry/*.cpp vantry/*.h EXCEPT ${tolvex_session_files})
  set(dsz_common_sources ${tolvex_dsz_common_files})
  list(TRANSFORM dsz_common_sources PREPEND "${root}/")
  tolvex_layer_sources(door_sources ${root} GLOBS tolvex/*.cpp tolvex/*.h EXCEPT ${tolvex_dsz_common_files})
  list(FILTER door_sources EXCLUDE REGEX "/tolvex/(main\\.cpp|dsz/)")

  set(layers platform session display dropfiles vantry dsz_common door)
  set(platform_links PkgConfig::VTERM)
  set(session_links platform)
  set(display_links session)
  set(dropfiles_links session)
  set(vantry_links display dropfiles session)
  set(dsz_common_links platform PkgConfig::NETTLE)
  set(door_links vantry dsz_common)
  foreach(layer ${layers})
    add_library(${layer} STATIC ${${layer}_sources})
    target_include_directories(${layer} PUBLIC ${root})
    target_link_libraries(${layer} PUBLIC ${${layer}_links})
  endforeach()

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
    foreach(layer ${layers})
      add_executable(layer_check_${layer} ${check_main} $<TARGET_OBJECTS:${layer}>)
      target_link_libraries(layer_check_${layer} PRIVATE ${${layer}_links})
    endforeach()
  endif()
endfunction()
