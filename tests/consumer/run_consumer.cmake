# Builds kellib from KELLIB_SOURCE_DIR (static, or shared with
# BUILD_SHARED_LIBS=ON), installs it into WORK_DIR/prefix and moves the
# installed tree to WORK_DIR/moved (the package must be relocatable), then
# configures, builds and runs the consumer project against it twice: using
# the core alone while the parser packages cannot be found, and with the
# component io. With SUBPROJECT=ON the consumer takes kellib in with
# add_subdirectory instead. Any failing step fails the test.
file(REMOVE_RECURSE ${WORK_DIR})
function(run_step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "step failed (${rc}): ${ARGN}")
  endif()
endfunction()
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
if(cores GREATER 4)
  set(cores 4)
endif()
if(SUBPROJECT)
  run_step(${CMAKE_COMMAND} -S ${CONSUMER_SOURCE_DIR} -B ${WORK_DIR}/build -G Ninja
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
    -DKELLIB_SUBPROJECT_DIR=${KELLIB_SOURCE_DIR})
else()
  run_step(${CMAKE_COMMAND} -S ${KELLIB_SOURCE_DIR} -B ${WORK_DIR}/kellib -G Ninja
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=${BUILD_SHARED_LIBS}
    -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
    -DKELLIB_BUILD_TESTS=OFF -DKELLIB_BUILD_EXAMPLES=OFF -DKELLIB_WARNINGS_AS_ERRORS=ON)
  run_step(${CMAKE_COMMAND} --build ${WORK_DIR}/kellib -j ${cores})
  run_step(${CMAKE_COMMAND} --install ${WORK_DIR}/kellib --prefix ${WORK_DIR}/prefix)
  # Relocated: nothing may still point into the prefix it was installed to.
  file(RENAME ${WORK_DIR}/prefix ${WORK_DIR}/moved)
  file(GLOB_RECURSE configs ${WORK_DIR}/moved/*.cmake)
  foreach(config IN LISTS configs)
    file(READ ${config} text)
    string(FIND "${text}" "${WORK_DIR}/prefix" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${config} names the install prefix: the package is not relocatable")
    endif()
  endforeach()
  run_step(${CMAKE_COMMAND} -S ${CONSUMER_SOURCE_DIR} -B ${WORK_DIR}/core -G Ninja
    -DCMAKE_PREFIX_PATH=${WORK_DIR}/moved -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
    -DKELLIB_EXPECT_SHARED=${BUILD_SHARED_LIBS} -DKELLIB_CONSUMER_CORE_ONLY=ON
    -DCMAKE_DISABLE_FIND_PACKAGE_pugixml=ON)
  run_step(${CMAKE_COMMAND} --build ${WORK_DIR}/core -j ${cores})
  run_step(${WORK_DIR}/core/consumer)
  run_step(${CMAKE_COMMAND} -S ${CONSUMER_SOURCE_DIR} -B ${WORK_DIR}/build -G Ninja
    -DCMAKE_PREFIX_PATH=${WORK_DIR}/moved -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
    -DKELLIB_EXPECT_SHARED=${BUILD_SHARED_LIBS})
endif()
run_step(${CMAKE_COMMAND} --build ${WORK_DIR}/build -j ${cores})
run_step(${WORK_DIR}/build/consumer)
