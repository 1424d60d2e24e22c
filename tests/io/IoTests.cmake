# The format tests link the format module and use GEOS (C API) as an
# independent oracle, zlib to decode rendered PNGs, nlohmann_json to read
# what the ezdxf scripts print, and the Debian python (ezdxf) and
# rsvg-convert as outside clients.
find_package(nlohmann_json 3 REQUIRED)
find_path(IO_TEST_GEOS_INCLUDE geos_c.h)
find_library(IO_TEST_GEOS_LIBRARY geos_c)
find_package(ZLIB)
find_program(IO_TEST_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(IO_TEST_RSVG rsvg-convert)

function(kellib_io_test_setup target)
  target_link_libraries(${target} PRIVATE kellib_io nlohmann_json::nlohmann_json)
  target_compile_definitions(${target} PRIVATE
    KELLIB_IO_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}/io"
    KELLIB_IO_SCRATCH="${CMAKE_CURRENT_BINARY_DIR}/io_scratch"
    KELLIB_IO_PYTHON="${IO_TEST_PYTHON}"
    KELLIB_IO_RSVG="${IO_TEST_RSVG}"
    KELLIB_TOOL="$<TARGET_FILE:kellib_tool>")
  if(IO_TEST_GEOS_INCLUDE AND IO_TEST_GEOS_LIBRARY)
    target_include_directories(${target} SYSTEM PRIVATE ${IO_TEST_GEOS_INCLUDE})
    target_link_libraries(${target} PRIVATE ${IO_TEST_GEOS_LIBRARY})
    target_compile_definitions(${target} PRIVATE KELLIB_IO_HAVE_GEOS=1)
  endif()
  if(ZLIB_FOUND)
    target_link_libraries(${target} PRIVATE ZLIB::ZLIB)
    target_compile_definitions(${target} PRIVATE KELLIB_IO_HAVE_ZLIB=1)
  endif()
  add_dependencies(${target} kellib_tool)
endfunction()

