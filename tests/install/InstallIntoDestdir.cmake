# cmake -DBUILD_DIR=<build folder> -DDESTDIR=<scratch folder> -P InstallIntoDestdir.cmake
# Installs the built suite afresh into the scratch folder, as a package would.
file(REMOVE_RECURSE ${DESTDIR})
set(ENV{DESTDIR} ${DESTDIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}); build every target first")
endif()
