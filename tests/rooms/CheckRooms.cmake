cmake_minimum_required(VERSION 3.25)
# Fails when a room links what it may not: the link closure of each room's
# target against the rule table below, then ldd of the console programs.
include(${LINKS})

set(widgets Qt6::Widgets Qt6::Gui Qt6::PrintSupport Qt6::WebEngineWidgets Qt6::OpenGL)
set(screens platform_app platform_controls platform_report platform_chart)
# What each room may not link.
set(forbid_platform_settings ${widgets} platform_data)
set(forbid_platform_data ${widgets} platform_settings)
set(forbid_kolvatur_shop ${widgets} ${screens} kolvatur_admin kolvatur_car_import kolvatur_browser kolvatur_windows)
set(forbid_kolvatur_admin ${widgets} ${screens} kolvatur_browser kolvatur_windows)
set(forbid_kolvatur_car_import ${widgets} ${screens} kolvatur_admin kolvatur_browser kolvatur_windows)
set(forbid_kolvatur-admin ${widgets} ${screens} kolvatur_browser kolvatur_windows)
set(forbid_kolvatur_browser platform_data kolvatur_shop kolvatur_admin kolvatur_windows)

set(faults "")
foreach(room platform_settings platform_data kolvatur_shop kolvatur_admin kolvatur_car_import
             kolvatur-admin kolvatur_browser)
  if(NOT DEFINED links_${room})
    string(APPEND faults "  ${room}: no link closure was read\n")
  endif()
  foreach(forbidden IN LISTS forbid_${room})
    if(forbidden IN_LIST links_${room})
      string(APPEND faults "  ${room} links ${forbidden}\n")
    endif()
  endforeach()
endforeach()

# The linker may pull in more than the targets say: read the programs themselves.
foreach(program ${ADMIN} ${SHOP_PROGRAM})
  execute_process(COMMAND ldd ${program} OUTPUT_VARIABLE libs RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    string(APPEND faults "  ldd ${program} failed\n")
  endif()
  string(REGEX MATCHALL "libQt6(Widgets|Gui|PrintSupport|OpenGL|WebEngine[A-Za-z]*)\\.so" found "${libs}")
  if(found)
    list(REMOVE_DUPLICATES found)
    string(APPEND faults "  ${program} loads ${found}\n")
  endif()
endforeach()

if(faults)
  message(FATAL_ERROR "A room reaches what it may not:\n${faults}")
endif()
message(STATUS "Every room links only what it may")
