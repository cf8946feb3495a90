# cmake -DCPACK=<cpack> -DBUILD_DIR=<build folder> -DOUT_DIR=<scratch folder> -P BuildPackage.cmake
# Builds the Debian package with cpack and checks what it holds and needs.
file(REMOVE_RECURSE ${OUT_DIR})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${OUT_DIR}
                WORKING_DIRECTORY ${BUILD_DIR} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack -G DEB failed (${result})")
endif()
file(GLOB packages ${OUT_DIR}/kolvatur_*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one kolvatur_*.deb in ${OUT_DIR}, found: ${packages}")
endif()

execute_process(COMMAND dpkg-deb -f ${packages} Depends OUTPUT_VARIABLE depends COMMAND_ERROR_IS_FATAL ANY)
# From shlibdeps (the binaries' own libraries) and from the run-time list.
foreach(needed libqt6widgets6 libqt6sql6 libsodium libqt6sql6-sqlite libqt6webenginecore6-bin)
  if(NOT depends MATCHES "${needed}")
    message(FATAL_ERROR "Depends lacks ${needed}: ${depends}")
  endif()
endforeach()

execute_process(COMMAND dpkg-deb -c ${packages} OUTPUT_VARIABLE contents COMMAND_ERROR_IS_FATAL ANY)
foreach(path
    ./usr/bin/Kolvatur ./usr/bin/kolvatur-admin ./usr/bin/Vrendik ./usr/bin/Qorbel
    ./usr/lib/kolvatur/games/snake/Vrendik ./usr/lib/kolvatur/games/go_quads/DODGE1/vettr/Qorbel
    ./usr/share/kolvatur/Vrendik.rav
    ./usr/share/applications/ru.kolvatur_avto.Kolvatur.desktop
    ./usr/share/metainfo/ru.kolvatur_avto.Kolvatur.metainfo.xml
    ./usr/share/icons/hicolor/scalable/apps/kolvatur.svg)
  string(FIND "${contents}" " ${path}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package lacks ${path}:\n${contents}")
  endif()
endforeach()
string(FIND "${contents}" "./usr/lib/kolvatur/games/snake/Maps/" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the package lacks the snake's maps:\n${contents}")
endif()
message(STATUS "Built ${packages}")
